// The Help menu's commands and context help mode through the scripted host: which topics open,
// which commands run, which keys are consumed, and the help cursor.
#include "commands/help_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <variant>

#include "commands/command_table.h"
#include "commands/context_help.h"
#include "commands/shell_texts.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

// Drives the help commands and context help mode against a scripted host that records topics,
// About boxes and the help cursor instead of opening windows. The mode is a flag in the state:
// Shift+F1 or the Context Help command sets it, and the next enabled command then opens its own
// topic and clears the flag instead of running. Commands go in through RunCommand, keys and
// buttons through HandleHelpInput, and F1 on a menu item through HelpOnMenuItem, so the tests can
// mix them in any order. StartHelp must have run before a topic is looked up, which the fixture's
// constructor sees to.
class HelpCommands : public testing::Test {
  protected:
    HelpCommands() {
        // No help file in the start or program directory: the built-in copy.
        StartHelp(State->Help, Dir.Path().string(), (Dir.Path() / "bin").string());
        // Exit ends in this callback, so counting the calls shows whether Exit ran without closing
        // anything.
        c.CloseMainWindow = [this] { ++Closes; };
    }
    test::TempDir Dir;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    test::ScriptedHost Host;
    // The context refers to State and Host, so both must be declared above it: members are
    // initialised in the order of declaration.
    CommandContext c{*State, Host};
    int Closes = 0;
};

// One step of a sequence: a command chosen from a menu, button or key; a key or button the shell
// hands over; F1 on the highlighted menu item of a command.
struct Chosen {
    CommandId Id;
};
// Consumed is the expected return value of HandleHelpInput. True means the key or button stops
// there; false means it goes on to its normal use.
struct Input {
    HelpInput What;
    bool Consumed;
};
struct MenuF1 {
    CommandId Id;
};
using Event = std::variant<Chosen, Input, MenuF1>;

TEST_F(HelpCommands, ContextHelpModeAsSequencesOfEvents) {
    using enum CommandId;
    // Topics lists the help topics in the order they open. AboutBoxes and Exits count commands
    // that really ran, and ModeAfter is compared with both the mode flag and the cursor.
    struct Case {
        const char* Name;
        std::vector<Event> Events;
        std::vector<std::string> Topics;
        int AboutBoxes, Exits;
        bool ModeAfter;
    };
    // In the third case the first About opens topic 2009 and uses the mode up, so the second one
    // runs and gives one About box. In the case of F1 on a highlighted item, the item's topic
    // 24356 opens and the mode ends, so the Exit after it runs and is counted.
    const Case cases[] = {
        {"Shift+F1, then a command: its topic, and it does not run",
         {Input{HelpInput::ShiftF1, true}, Chosen{About}},
         {"2009"},
         0,
         0,
         false},
        {"the Context Help command, then Exit by its key", {Chosen{ContextHelp}, Chosen{Exit}}, {"24310"}, 0, 0, false},
        {"only the next command", {Chosen{ContextHelp}, Chosen{About}, Chosen{About}}, {"2009"}, 1, 0, false},
        {"Context Help chosen in the mode: its own topic",
         {Chosen{ContextHelp}, Chosen{ContextHelp}},
         {"2010"},
         0,
         0,
         false},
        {"Escape ends it and is consumed",
         {Input{HelpInput::ShiftF1, true}, Input{HelpInput::Escape, true}, Chosen{About}},
         {},
         1,
         0,
         false},
        {"Escape without the mode goes on", {Input{HelpInput::Escape, false}, Chosen{About}}, {}, 1, 0, false},
        {"a right click ends it and goes on",
         {Chosen{ContextHelp}, Input{HelpInput::RightButton, false}, Chosen{About}},
         {},
         1,
         0,
         false},
        {"F1 opens the contents and leaves the mode on",
         {Input{HelpInput::ShiftF1, true}, Input{HelpInput::F1, true}},
         {"contents"},
         0,
         0,
         true},
        {"F1 on the highlighted Find Text item", {MenuF1{FindText}}, {"24351"}, 0, 0, false},
        {"F1 on a highlighted item in the mode",
         {Chosen{ContextHelp}, MenuF1{GotoPage}, Chosen{Exit}},
         {"24356"},
         0,
         1,
         false},
        {"the Contents and help-on-help commands",
         {Chosen{HelpContents}, Chosen{HelpOnHelp}},
         {"contents", "help-on-help"},
         0,
         0,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // Assigning a new host keeps the same object, so the reference in c stays valid while the
        // records of the case before are dropped.
        Host = test::ScriptedHost();
        Closes = 0;
        for (const Event& e : k.Events) {
            if (const Chosen* r = std::get_if<Chosen>(&e)) {
                EXPECT_TRUE(RunCommand(c, r->Id));
            } else if (const Input* i = std::get_if<Input>(&e)) {
                EXPECT_EQ(HandleHelpInput(c, i->What), i->Consumed);
            } else {
                // What is neither Chosen nor Input must be a MenuF1. std::get throws for anything
                // else, so a kind added to Event needs its own branch above.
                HelpOnMenuItem(c, std::get<MenuF1>(e).Id);
            }
        }
        EXPECT_EQ(Host.HelpShown, k.Topics);
        EXPECT_EQ(Host.AboutBoxes.size(), static_cast<std::size_t>(k.AboutBoxes));
        EXPECT_EQ(Closes, k.Exits);
        EXPECT_EQ(State->Help.ContextHelpMode, k.ModeAfter);
        EXPECT_EQ(Host.HelpCursorOn, k.ModeAfter);
        // State is shared by the cases, unlike the host's records. The case of plain F1 leaves the
        // mode on, and without this reset the next case would start in it.
        State->Help.ContextHelpMode = false;
    }
}

TEST_F(HelpCommands, ShiftF1ThenF9OpensGotoPagesTopicAndNoDialog) {
    // GotoPage is disabled without a shown listing, and a disabled command would not reach the
    // help mode.
    State->View.ListingShown = true;
    EXPECT_TRUE(HandleHelpInput(c, HelpInput::ShiftF1));
    EXPECT_TRUE(RunCommand(c, CommandId::GotoPage)); // F9
    EXPECT_EQ(Host.HelpShown, std::vector<std::string>{"24356"});
    EXPECT_TRUE(Host.PageDialogsShown.empty());
    RunCommand(c, CommandId::GotoPage); // the mode is over: the dialog
    EXPECT_EQ(Host.PageDialogsShown.size(), 1u);
}

TEST_F(HelpCommands, ADisabledCommandIsNoCommandAndLeavesTheModeOn) {
    EXPECT_TRUE(RunCommand(c, CommandId::ContextHelp));
    EXPECT_FALSE(RunCommand(c, CommandId::HexData)); // no listing
    // The refused command does not use the mode up, so the same command opens its topic once a
    // listing is shown.
    EXPECT_TRUE(State->Help.ContextHelpMode);
    EXPECT_TRUE(Host.HelpShown.empty());
    State->View.ListingShown = true;
    EXPECT_TRUE(RunCommand(c, CommandId::HexData));
    EXPECT_EQ(Host.HelpShown, std::vector<std::string>{"24364"});
    EXPECT_TRUE(Host.HexOpened.empty());
}

TEST_F(HelpCommands, ATopicTheFileLacksShowsTheContents) {
    Dir.Write("ORLENIX5.HLP", [] {
        const std::string text = "<html><body><section id=\"contents\">Only this</section></body></html>";
        return std::vector<unsigned char>(text.begin(), text.end());
    }());
    // The file was written after the constructor had looked for one, so help has to be started
    // again to find it.
    StartHelp(State->Help, Dir.Path().string(), (Dir.Path() / "bin").string());
    RunCommand(c, CommandId::ContextHelp);
    RunCommand(c, CommandId::About);
    ShowHelpTopic(c, "help-on-help");
    // Topic 2009, asked for through the mode, and help-on-help, asked for directly, are both
    // absent, so each falls back to the contents.
    EXPECT_EQ(Host.HelpShown, (std::vector<std::string>{"contents", "contents"}));
    EXPECT_NE(HelpPageFor(State->Help, "2009").find("Only this"), std::string::npos);
}

TEST_F(HelpCommands, TheHelpWindowClosesWithTheProgramOnlyWhenItWasOpened) {
    // No topic has been opened yet, so there is no window to close.
    CloseHelpAtExit(c);
    EXPECT_EQ(Host.HelpCloses, 0);
    RunCommand(c, CommandId::HelpContents);
    CloseHelpAtExit(c);
    EXPECT_EQ(Host.HelpCloses, 1);
}

TEST_F(HelpCommands, AboutShowsTheVersionValuesOfTheProgram) {
    RunCommand(c, CommandId::About);
    ASSERT_EQ(Host.AboutBoxes.size(), 1u);
    const AboutBoxData& box = Host.AboutBoxes[0];
    EXPECT_EQ(box.Caption, "About Orlenix");
    EXPECT_EQ(box.Title, "Orlenix");
    // The program's name and version as the frame's caption gives them.
    char caption[128];
    std::snprintf(caption, sizeof caption, FrameCaptionFormat, ProgramVersionText);
    EXPECT_EQ(box.Version, "Halvex Orlenix Version " + std::string(ZORBIX_VERSION));
    // rfind with position 0 can match at the start alone, so this is a prefix test: the caption
    // must begin with the program's name, " Ver ", the version and a space.
    EXPECT_EQ(std::string(caption).rfind(std::string(ProgramNameText) + " Ver " + ZORBIX_VERSION + " ", 0), 0u);
    EXPECT_NE(box.Copyright.find("Copyright"), std::string::npos);
    EXPECT_NE(box.Copyright.find('\n'), std::string::npos); // two lines
    EXPECT_FALSE(box.SpecialBuild.empty());

    EXPECT_EQ(AboutBoxTexts("", "5.4", "c", "b").Version, "Version");
    EXPECT_EQ(AboutBoxTexts("name", "", "c", "b").Version, "Version");
    const AboutBoxData bare = AboutBoxTexts("name", "1.0", "", "");
    EXPECT_EQ(bare.Version, "name Version 1.0");
    EXPECT_TRUE(bare.Copyright.empty() && bare.SpecialBuild.empty());
}

} // namespace
} // namespace zorbix
