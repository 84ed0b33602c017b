// Save Disassembly to Text File and Open Project File through the scripted host: the dialogs and
// their data, the unsaved question, the settings, and the view after a project opens or fails to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/settings.h"
#include "commands/command_table.h"
#include "commands/file_commands.h"
#include "output/page_measure.h"
#include "output/project_test_support.h"
#include "view/pages.h"
#include "view/status_text.h"

namespace zorbix {
namespace {

using test::ScriptedHost;

// A program in a folder below a temporary current directory with a settings folder of its own,
// and its listing saved there with its project.
class ProjectCommands : public testing::Test {
  protected:
    // Dir is a member, so the temporary folder exists before this body runs. The old value is
    // copied into a string because the pointer from getenv may not outlast the setenv that
    // follows. Pointing the variable into Dir keeps the settings these tests read and write away
    // from the user's own.
    ProjectCommands() {
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) PreviousConfig = previous;
        setenv("XDG_CONFIG_HOME", (Dir.Path() / "config").c_str(), 1);
        const fixtures::Bytes program = test::ProjectPe();
        Program = Dir.Write("input/prog.exe", std::vector<unsigned char>(program.begin(), program.end()));
        Project = (Dir.Path() / "input" / "prog.opj").string();
        // Counts how often a command closes the modeless windows, which tells a replaced listing
        // from one that was kept.
        c.ModelessClosers.push_back([this] { ++Closed; });
    }
    // ReleaseAll runs while the temporary folder still exists, because members are destroyed after
    // this body. An empty optional means the variable was not set at all, so it is removed again
    // and not set to an empty text.
    ~ProjectCommands() override {
        ReleaseAll(*State);
        if (PreviousConfig)
            setenv("XDG_CONFIG_HOME", PreviousConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Saves the listing and its project through a state and a host of their own, so that State and
    // Host stay as the constructor left them and record none of this. A failed assertion only
    // leaves this helper, and the calling test goes on.
    void SaveProject() {
        ScriptedHost host;
        auto s = std::make_unique<DisassemblyState>();
        ASSERT_TRUE(OpenInputFile(s->Input, Program) && test::LoadOpened(*s, host));
        ASSERT_TRUE(SaveListing(*s, host, (Dir.Path() / "input" / "prog.alf").string()));
        ReleaseAll(*s);
    }
    // Reads the settings file afresh on each call, so a change shows here only once a command has
    // written it to disk.
    std::string LastDir() const {
        IniFile ini;
        ini.Load(SettingsFilePath());
        return ini.GetString("Directory", "LastDir", "", 999);
    }

    std::optional<std::string> PreviousConfig;
    test::TempDir Dir;
    std::string Program, Project;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    ScriptedHost Host;
    CommandContext c{*State, Host};
    int Closed = 0;
};

TEST_F(ProjectCommands, SaveOffersTheDefaultNameInTheProgramsFolder) {
    OpenStartFile(c, Program);
    ASSERT_TRUE(CommandEnabled(*State, CommandId::SaveText));
    // With nothing in SaveChoices the dialog is cancelled. The checks below show that this leaves
    // the listing marked unsaved and writes no project file.
    EXPECT_TRUE(RunCommand(c, CommandId::SaveText)); // cancelled
    ASSERT_EQ(Host.SaveDialogsShown.size(), 1u);
    const SaveFileDialogData& d = Host.SaveDialogsShown[0];
    EXPECT_EQ(d.Path, "prog.alf");
    EXPECT_EQ(d.InitialDir, (Dir.Path() / "input").string());
    EXPECT_TRUE(d.AskBeforeOverwrite);
    ASSERT_EQ(d.Filters.size(), 2u);
    EXPECT_EQ(d.Filters[0].Text, "Asm List Files(*.alf)");
    EXPECT_EQ(d.Filters[0].Patterns, std::vector<std::string>{"*.alf"});
    EXPECT_EQ(d.Filters[1].Text, "All Files(*.*)");
    EXPECT_EQ(d.Filters[1].Patterns, std::vector<std::string>{"*.*"});
    EXPECT_TRUE(State->Listing.ListingUnsaved);
    EXPECT_FALSE(std::filesystem::exists(Project));

    // The chosen name differs from the offered one, to show that the project file takes its name
    // from the saved listing: listing.alf brings listing.opj, not prog.opj.
    const std::string chosen = (Dir.Path() / "input" / "listing.alf").string();
    Host.SaveChoices.push_back(chosen);
    EXPECT_TRUE(RunCommand(c, CommandId::SaveText));
    EXPECT_EQ(Host.StatusTexts.back(), "Text Save To File " + chosen + " Completed");
    EXPECT_FALSE(State->Listing.ListingUnsaved);
    EXPECT_TRUE(std::filesystem::exists(Dir.Path() / "input" / "listing.opj"));
}

// The save's closing status, Completed or Aborted, stays in the status bar over the paints that
// follow, until the next command or until the view moves.
TEST_F(ProjectCommands, TheSavesClosingStatusStaysUntilTheNextCommandOrMove) {
    OpenStartFile(c, Program);
    ViewState& v = State->View;
    v.LinesPerScreen = 20;
    const std::string good = (Dir.Path() / "input" / "listing.alf").string();
    struct Case {
        std::string Target, Status;
        void (*End)(CommandContext&);
    };
    // Each case ends the hold in a different way: a command, a move down, a move sideways, and a
    // request that itself does nothing. The second case names the program itself as the target,
    // and that save is aborted, so an aborted status is held just like a completed one.
    const Case cases[] = {
        {good, "Text Save To File " + good + " Completed",
         [](CommandContext& k) { RunCommand(k, CommandId::GotoPage); }},
        {Program, "Text Save To File " + Program + " Aborted", [](CommandContext& k) { k.State.View.TopLine += 1; }},
        {good, "Text Save To File " + good + " Completed", [](CommandContext& k) { k.State.View.Sideways = 40; }},
        {good, "Text Save To File " + good + " Completed",
         [](CommandContext& k) { RunRequest(k, [](CommandContext&) {}); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Status);
        Host.SaveChoices.push_back(k.Target);
        ASSERT_TRUE(RunCommand(c, CommandId::SaveText));
        EXPECT_EQ(Host.StatusTexts.back(), k.Status);
        EXPECT_TRUE(StatusStillHeld(v));
        // Asking a second time shows that the check does not use up the held status.
        EXPECT_TRUE(StatusStillHeld(v)); // paint after paint
        k.End(c);
        EXPECT_FALSE(StatusStillHeld(v));
        // All cases share one view, so the position is put back before the next save.
        v.TopLine = 0;
        v.Sideways = 0;
    }
    // A cancelled save ends with nothing to hold.
    ASSERT_TRUE(RunCommand(c, CommandId::SaveText));
    EXPECT_FALSE(StatusStillHeld(v));
}

TEST_F(ProjectCommands, AnsweringNoToTheUnsavedQuestionShowsNoDialog) {
    // The flag alone brings up the question; no program has been opened here. The command still
    // returns true after a No, because it was handled.
    State->Listing.ListingUnsaved = true;
    Host.QuestionAnswers.push_back(Answer::No);
    EXPECT_TRUE(RunCommand(c, CommandId::OpenProject));
    EXPECT_EQ(
        Host.MessageLines(),
        std::vector<std::string>{"Orlenix Message: Disassembly Text Not Saved.\n\n   Open New Project File Anyway?"});
    EXPECT_EQ(Host.Messages[0].Kind, MessageKind::Question);
    EXPECT_TRUE(Host.FileDialogsShown.empty());
}

TEST_F(ProjectCommands, OpenProjectShowsItsDialogAndTheListingWithoutAWalk) {
    SaveProject();
    // The folder is written to the settings file beforehand because the dialog takes its starting
    // folder from there. The cancelled dialog must leave that entry as it is.
    IniFile ini;
    ini.Set("Directory", "LastDir", "/the/last/folder");
    ini.Save(SettingsFilePath());
    EXPECT_TRUE(RunCommand(c, CommandId::OpenProject)); // cancelled
    ASSERT_EQ(Host.FileDialogsShown.size(), 1u);
    const OpenFileDialogData& d = Host.FileDialogsShown[0];
    EXPECT_EQ(d.Title, "Select Existing Project File");
    EXPECT_EQ(d.InitialDir, "/the/last/folder");
    ASSERT_EQ(d.Filters.size(), 1u);
    EXPECT_EQ(d.Filters[0].Text, "opj Files(*.opj)");
    EXPECT_EQ(d.Filters[0].Patterns, std::vector<std::string>{"*.opj"});
    EXPECT_EQ(LastDir(), "/the/last/folder");

    // Both values are left over on purpose. Opening the project has to put the view back to the
    // top and measure the page again.
    State->View.TopLine = 12;
    State->View.LinesPerPage = 7; // the previous listing's, on another printer
    Host.FileChoices.push_back(ScriptedHost::FileChoice{Project});
    EXPECT_TRUE(RunCommand(c, CommandId::OpenProject));
    EXPECT_TRUE(Host.Messages.empty()) << testing::PrintToString(Host.MessageLines());
    EXPECT_EQ(LastDir(), (Dir.Path() / "input").string());
    // The dialog's folder is remembered in the settings only. The process's current directory does
    // not follow it.
    EXPECT_EQ(std::filesystem::current_path(), Dir.Path()); // the program's own stays
    EXPECT_TRUE(State->Listing.LoadedFromProject);
    // A listing read from a project counts as unsaved, although its text is already on disk.
    EXPECT_TRUE(State->Listing.ListingUnsaved);
    EXPECT_TRUE(State->View.ListingShown);
    EXPECT_EQ(State->View.TopLine, 0u);
    EXPECT_EQ(State->View.LinesPerPage, MeasureLinesPerPage(*State, Host));
    // Without this check, the one above would also pass if the measured value happened to be 7 and
    // nothing had been measured again.
    EXPECT_NE(State->View.LinesPerPage, 7u);
    EXPECT_EQ(Closed, 1);
    // No progress display was begun, which is how the test sees that the program was not
    // disassembled again.
    EXPECT_EQ(Host.ProgressBegins, 0);
    EXPECT_TRUE(CommandEnabled(*State, CommandId::SaveText));
}

TEST_F(ProjectCommands, AProjectThatFailsToOpenLeavesTheViewAndItsWindows) {
    SaveProject();
    OpenStartFile(c, Program);
    ASSERT_TRUE(State->View.ListingShown);
    // The count starts again here, so that windows closed while the first program was opened are
    // not mistaken for ones closed by the failed project.
    Closed = 0;
    State->View.TopLine = 40;
    // The project still names this program, so opening it fails once the file is gone. The removal
    // has to wait until SaveProject and OpenStartFile have read the file.
    std::filesystem::remove(Program);
    // The open listing is unsaved, so the question comes first and needs a Yes before the file
    // dialog appears. That is also why the error is looked for as the last message and not the
    // only one.
    Host.QuestionAnswers.push_back(Answer::Yes);
    Host.FileChoices.push_back(ScriptedHost::FileChoice{Project});
    EXPECT_TRUE(RunCommand(c, CommandId::OpenProject));
    EXPECT_EQ(Host.MessageLines().back(),
              "Error: Could Not Find Source File\n\n" + Program + ": No such file or directory");
    EXPECT_EQ(Closed, 0);
    EXPECT_EQ(State->View.TopLine, 40u);
    EXPECT_TRUE(State->View.ListingShown);
    EXPECT_FALSE(State->Listing.LoadedFromProject);
    EXPECT_TRUE(State->Listing.ListingUnsaved);
    // The old listing's working file must survive as well, since the view goes on showing that
    // listing.
    EXPECT_TRUE(std::filesystem::exists(State->Listing.WorkingFile.Path()));
}

TEST_F(ProjectCommands, AProjectNamedAtStartIsOpenedAsAProject) {
    SaveProject();
    // The name is relative to the temporary current directory, yet the working file's path checked
    // below is a full one. It is the saved listing itself, not a copy.
    OpenStartFile(c, "input/prog.opj");
    EXPECT_TRUE(State->Listing.LoadedFromProject);
    EXPECT_TRUE(State->View.ListingShown);
    EXPECT_EQ(State->Listing.WorkingFile.Path(), (Dir.Path() / "input" / "prog.alf").string());
    EXPECT_TRUE(Host.FileDialogsShown.empty());
    // A file named at the start goes through no dialog, and no settings file is written for it.
    EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
}

} // namespace
} // namespace zorbix
