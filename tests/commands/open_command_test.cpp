// The Open command through the scripted host: the unsaved question, the open dialog and its
// settings, the resets of a load, failures and success, and the question before closing.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "app/settings.h"
#include "commands/command_table.h"
#include "commands/file_commands.h"
#include "support/load_helper.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/code_offsets.h"
#include "view/pages.h"
#include "view/selection.h"

namespace zorbix {
namespace {

using test::ScriptedHost;
using test::TempDir;

// A temporary current directory with a settings folder of its own and a raw file in a folder
// below it.
class OpenCommand : public testing::Test {
  protected:
    OpenCommand() {
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) PreviousConfig = previous;
        setenv("XDG_CONFIG_HOME", (Dir.Path() / "config").c_str(), 1);
        std::filesystem::create_directory(Dir.Path() / "input");
        RawPath = Dir.Write("input/code.bin", std::vector<unsigned char>(0x400, 0x90));
        c.ModelessClosers.push_back([this] { ++Closed; });
    }
    ~OpenCommand() override {
        if (PreviousConfig)
            setenv("XDG_CONFIG_HOME", PreviousConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // Reads the file anew at each call, so a test sees what a command wrote to disk and not the
    // values held in State.
    IniFile Settings() const {
        IniFile ini;
        ini.Load(SettingsFilePath());
        return ini;
    }
    // Queues one answer for the open dialog; with an empty queue the scripted dialog counts as
    // cancelled.
    void Choose(const std::string& path, std::uint32_t filter = 1) {
        Host.FileChoices.push_back(ScriptedHost::FileChoice{path, filter});
    }

    std::optional<std::string> PreviousConfig;
    TempDir Dir;
    std::string RawPath;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    ScriptedHost Host;
    // Has to stay below State and Host, because members are constructed in the order of
    // declaration and the context is built from both.
    CommandContext c{*State, Host};
    int Closed = 0;
};

TEST_F(OpenCommand, CancelShowsTheDialogWithItsFiltersAndChangesNothing) {
    State->Settings.FilterIndex = 12; // past the 11 file types
    IniFile ini;
    ini.Set("Directory", "LastDir", "/some/where/long/enough/to/pass/thirty-one/characters");
    ini.Save(SettingsFilePath());
    EXPECT_TRUE(RunCommand(c, CommandId::Open));
    ASSERT_EQ(Host.FileDialogsShown.size(), 1u);
    const OpenFileDialogData& d = Host.FileDialogsShown[0];
    EXPECT_EQ(d.Title, "Select File to Disassemble");
    EXPECT_EQ(d.FilterIndex, 1u);
    EXPECT_EQ(d.InitialDir, "/some/where/long/enough/to/pass/thirty-one/characters");
    ASSERT_EQ(d.Filters.size(), 11u);
    EXPECT_EQ(d.Filters[0].Text, "exe/386/com/drv/dll/fon/mpd/vbx/vxd Files(*.exe/*.386/*.com/*.drv/*.dll/*.fon/"
                                 "*.mpd/*.vbx/*.vxd)");
    EXPECT_EQ(d.Filters[0].Patterns, (std::vector<std::string>{"*.exe", "*.386", "*.com", "*.drv", "*.dll", "*.fon",
                                                               "*.mpd", "*.vbx", "*.vxd"}));
    EXPECT_EQ(d.Filters[3].Text, "com Files(*.com)");
    EXPECT_EQ(d.Filters[10].Text, "All Files(*.*)");
    EXPECT_EQ(d.Filters[10].Patterns, std::vector<std::string>{"*.*"});
    // Getting the default back shows that the cancelled dialog wrote no filter.
    EXPECT_EQ(Settings().GetString("FILE FILTER", "Filter", "none", 99), "none");
    EXPECT_EQ(Closed, 0);
    EXPECT_EQ(std::filesystem::current_path(), Dir.Path());
}

TEST_F(OpenCommand, WithoutLastDirTheDialogStartsInTheCurrentDirectory) {
    RunCommand(c, CommandId::Open);
    ASSERT_EQ(Host.FileDialogsShown.size(), 1u);
    EXPECT_EQ(Host.FileDialogsShown[0].InitialDir, Dir.Path().string());
}

TEST_F(OpenCommand, AnsweringNoToTheUnsavedQuestionShowsNoDialog) {
    // Only the unsaved flag is set here, not ListingShown: Open asks on the flag alone, while
    // CanCloseProgram also wants a listing on screen.
    State->Listing.ListingUnsaved = true;
    Host.QuestionAnswers.push_back(Answer::No);
    RunCommand(c, CommandId::Open);
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0].Title, "Orlenix Message");
    EXPECT_EQ(Host.Messages[0].Text, "Disassembly Text Not Saved.\n\n   Open New File Anyway?");
    EXPECT_EQ(Host.Messages[0].Kind, MessageKind::Question);
    EXPECT_TRUE(Host.FileDialogsShown.empty());
    EXPECT_TRUE(State->Listing.ListingUnsaved);
}

TEST_F(OpenCommand, AFileThatCannotBeOpenedIsReportedAfterTheSettingsAreWritten) {
    const std::string missing = (Dir.Path() / "input" / "missing.exe").string();
    Choose(missing, 7);
    RunCommand(c, CommandId::Open);
    EXPECT_EQ(Host.MessageLines(), std::vector<std::string>{"Error: Could Not Get File Handle\n\n" + missing +
                                                            ": No such file or directory"});
    EXPECT_EQ(Host.StatusTexts, std::vector<std::string>{"Select a File for Disassembly"});
    const IniFile ini = Settings();
    EXPECT_EQ(ini.GetString("Directory", "LastDir", "", 999), (Dir.Path() / "input").string());
    EXPECT_EQ(ini.GetInt("FILE FILTER", "Filter", 0), 7);
    EXPECT_EQ(State->Settings.FilterIndex, 7u);
    EXPECT_EQ(Closed, 0);
}

// A FIFO, a device or a folder chosen is refused at once with the reason; none is waited on.
TEST_F(OpenCommand, AFileThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string fifo = (Dir.Path() / "input" / "prog.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {(Dir.Path() / "input").string(), "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        Host.Messages.clear();
        Choose(path, 1);
        RunCommand(c, CommandId::Open);
        EXPECT_EQ(Host.MessageLines(),
                  std::vector<std::string>{"Error: Could Not Get File Handle\n\n" + path + ": " + reason});
        EXPECT_FALSE(State->View.ListingShown) << path;
    }
}

// A disk that fills during the load, for a listing small enough to wait in memory whole until
// the walk's end as much as for one written on the way: the user is told how far it got, the
// view shows what the file holds and the status text calls the listing incomplete.
TEST_F(OpenCommand, ADiskThatFillsDuringTheLoadIsToldAndTheListingShownAsIncomplete) {
    struct Case {
        std::size_t CodeBytes;
        std::uint64_t FailAfter;
        bool SixteenBit;
    };
    for (const Case& k : {Case{8000, 100000, false}, Case{8000, 250000, false}, Case{40000, 1200000, false},
                          Case{8000, 100000, true}}) {
        SCOPED_TRACE(k.FailAfter);
        auto state = std::make_unique<DisassemblyState>();
        ScriptedHost host;
        CommandContext load{*state, host};
        const std::string path = Dir.Write("input/nops.bin", std::vector<unsigned char>(k.CodeBytes, 0x90));
        state->Listing.Faults.WorkingFile = k.FailAfter;
        host.DialogEntries.push_back(RawBinaryDialogData{"0", k.SixteenBit});
        OpenStartFile(load, path);
        ASSERT_EQ(host.Messages.size(), 1u);
        EXPECT_EQ(host.Messages[0].Title, "Orlenix User Message");
        const std::string& text = host.Messages[0].Text;
        ASSERT_EQ(text.rfind("Disassembly is only ", 0), 0u) << text;

        ListingStore& st = state->Listing;
        ASSERT_TRUE(state->View.ListingShown);
        EXPECT_EQ(st.Cut, ListingCut::WriteFailed);
        const std::uint64_t held = std::filesystem::file_size(st.WorkingFile.Path());
        EXPECT_LE(held, k.FailAfter);
        ASSERT_GT(st.LineCount, 0u);
        EXPECT_LE(LineOffset(st, st.LineCount - 1) + st.LineSizes[st.LineCount - 1] + 2, held);
        // The percent is that of the last code line the file holds.
        const std::string last = test::LineText(st, st.LineCount - 1);
        ASSERT_EQ(last[0], ':') << last;
        const unsigned index = std::stoul(k.SixteenBit ? last.substr(6, 4) : last.substr(1, 8), nullptr, 16);
        EXPECT_EQ(text.substr(20, text.find(' ', 20) - 20), std::to_string(index * 100 / k.CodeBytes));
        EXPECT_NE(ViewStatus(state->View, state->Image, state->Walk, st, state->Input.InputTitle)
                      .find("(Incomplete)  File:nops.bin"),
                  std::string::npos);
        ReleaseAll(*state);
    }
}

// Every failed load of a file named at start says why, naming the file that cannot be opened, and
// the status text asks for a file again; a cancelled raw-binary question says nothing, as the user
// chose.
TEST_F(OpenCommand, AFailedLoadSaysWhyAndTheStatusAsksForAFileAgain) {
    const std::string empty = Dir.Write("input/empty.exe", {});
    const std::string missing = (Dir.Path() / "input" / "missing.exe").string();
    const std::string folder = (Dir.Path() / "input").string();
    // Named: the file a failure names beside its text (the window writes it under the text).
    struct Case {
        std::string Path, Message;
        std::vector<std::string> Named;
    };
    const Case cases[] = {
        {missing, "Error: Could Not Get File Handle\n\n" + missing + ": No such file or directory", {}},
        {folder, "Error: Could Not Get File Handle\n\n" + folder + ": Is a directory", {}},
        {empty, "Orlenix Message: This File Is Empty, Which Cannot Be Disassembled", {empty}},
        {RawPath, "", {}}, // the raw-binary dialog cancelled
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Path);
        Host = ScriptedHost{};
        OpenStartFile(c, k.Path);
        EXPECT_EQ(Host.MessageLines(),
                  k.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.Message});
        EXPECT_EQ(Host.FailureReasons, k.Named);
        ASSERT_FALSE(Host.StatusTexts.empty());
        EXPECT_EQ(Host.StatusTexts.back(), "Select a File for Disassembly");
        EXPECT_FALSE(State->View.ListingShown);
    }
}

// Enabled without a listing: the open commands, Exit, printing, which a PDF file always allows, the
// help commands and About.
bool EnabledWithoutListing(CommandId id) {
    using enum CommandId;
    // The test below compares this list with CommandEnabled for each entry of the command table,
    // so a new command that works without a listing must be added here too.
    return id == Open || id == OpenProject || id == Exit || id == Print || id == PrintSetup || id == PrintPreview ||
           id == HelpContents || id == HelpOnHelp || id == ContextHelp || id == About;
}

TEST_F(OpenCommand, AFailedLoadLeavesNoListingAndOnlyTheCommandsOfNoListingEnabled) {
    // A load that shows a listing, then one that fails: the raw dialog is cancelled.
    Choose(RawPath);
    Host.DialogEntries.push_back(RawBinaryDialogData{"0", false});
    RunCommand(c, CommandId::Open);
    ASSERT_TRUE(State->View.ListingShown);
    State->Navigation.Calls.Depth = 3;
    State->Navigation.JumpBack = 5;
    State->Navigation.Find.SearchDone = true;
    State->View.TopLine = 40;
    State->View.Sideways = 200;
    SelectLine(State->View.Selection, 7, false);
    Host.QuestionAnswers.push_back(Answer::Yes);
    Choose(RawPath);
    RunCommand(c, CommandId::Open);
    EXPECT_FALSE(State->View.ListingShown);
    EXPECT_FALSE(State->Listing.ListingUnsaved);
    EXPECT_FALSE(State->Input.InputFile);
    EXPECT_EQ(State->Navigation.Calls.Depth, 0u);
    EXPECT_FALSE(State->Navigation.JumpBack);
    EXPECT_FALSE(State->Navigation.Find.SearchDone);
    EXPECT_EQ(State->View.TopLine, 0u);
    EXPECT_EQ(State->View.Sideways, 0u);
    EXPECT_FALSE(State->View.Selection.Any);
    EXPECT_EQ(Closed, 2);
    EXPECT_EQ(Settings().GetString("Directory", "LastDir", "", 999), (Dir.Path() / "input").string());
    for (const Command& command : CommandTable())
        EXPECT_EQ(CommandEnabled(*State, command.Id), EnabledWithoutListing(command.Id)) << int(command.Id);
}

TEST_F(OpenCommand, ARawBinaryIsAskedAgainUntilItsOffsetIsGoodAndThenShown) {
    Choose(RawPath, 11);
    Host.DialogEntries.push_back(RawBinaryDialogData{"12G", false});
    Host.DialogEntries.push_back(RawBinaryDialogData{"400", false});
    Host.DialogEntries.push_back(RawBinaryDialogData{"10", true});
    State->View.LinesPerScreen = 30;
    RunCommand(c, CommandId::Open);
    EXPECT_EQ(Host.MessageLines(),
              (std::vector<std::string>{"Error: File Offset Entry 12G Is An Invalid Hex Number",
                                        "Error: File Offset 400 Is Greater or Equal to File Size 400"}));
    ASSERT_EQ(Host.DialogsShown.size(), 3u);
    EXPECT_EQ(Host.DialogsShown[2].OffsetText, "400"); // shown again as last entered
    EXPECT_TRUE(State->Image.Is16BitBinary);
    EXPECT_EQ(std::filesystem::current_path(), Dir.Path()); // the program's own stays
    EXPECT_EQ(std::filesystem::path(State->Listing.WorkingFile.Path()).parent_path(), Dir.Path() / "input");
    EXPECT_TRUE(State->View.ListingShown);
    EXPECT_TRUE(State->Listing.ListingUnsaved);
    EXPECT_EQ(State->View.TopLine, 0u);
    EXPECT_EQ(State->View.ScrollScale, 1u);
    EXPECT_EQ(State->View.LinesPerPage, 59u); // measured on the printer: a 10-inch page, 16-pixel rows
    EXPECT_EQ(PagesFor(State->Listing.LineCount, State->View.LinesPerPage),
              (State->Listing.LineCount + State->View.LinesPerPage - 5) / (State->View.LinesPerPage - 4));
    EXPECT_NE(std::find(Host.StatusTexts.begin(), Host.StatusTexts.end(), "Loading File code.bin"),
              Host.StatusTexts.end());
    EXPECT_EQ(Closed, 1);
    EXPECT_EQ(Settings().GetInt("FILE FILTER", "Filter", 0), 11);
    std::set<CommandId> enabled;
    for (const Command& command : CommandTable())
        if (CommandEnabled(*State, command.Id)) enabled.insert(command.Id);
    using enum CommandId;
    EXPECT_EQ(enabled, (std::set<CommandId>{Open, OpenProject, SaveText, Exit, Print, PrintSetup, PrintPreview,
                                            SelectFont, SaveDefaultFont, FindText, GotoCodeStart, GotoPage,
                                            GotoCodeLocation, HexData, HelpContents, HelpOnHelp, ContextHelp, About}));
}

TEST_F(OpenCommand, AFileNamedAtStartIsLoadedWholeWithoutTouchingTheSettings) {
    Host.DialogEntries.push_back(RawBinaryDialogData{"0", false});
    OpenStartFile(c, "input/code.bin"); // relative to the directory the program started in
    EXPECT_TRUE(State->View.ListingShown);
    EXPECT_EQ(State->Input.InputPath, RawPath);
    EXPECT_EQ(std::filesystem::current_path(), Dir.Path()); // the program's own stays
    EXPECT_EQ(std::filesystem::path(State->Listing.WorkingFile.Path()).parent_path(), Dir.Path() / "input");
    EXPECT_TRUE(Host.FileDialogsShown.empty());
    EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
}

TEST_F(OpenCommand, ClosingAsksOnlyWhileAnUnsavedListingIsShown) {
    struct Case {
        bool Unsaved, Shown;
        Answer Reply;
        bool Asked, Closes;
    };
    const Case cases[] = {
        {false, false, Answer::No, false, true}, {true, false, Answer::No, false, true}, // after a failed load
        {false, true, Answer::No, false, true},                                          // after a save
        {true, true, Answer::No, true, false},   {true, true, Answer::Yes, true, true},
    };
    for (const Case& k : cases) {
        Host.Messages.clear();
        Host.QuestionAnswers = {k.Reply};
        State->Listing.ListingUnsaved = k.Unsaved;
        State->View.ListingShown = k.Shown;
        EXPECT_EQ(CanCloseProgram(c), k.Closes);
        ASSERT_EQ(Host.Messages.size(), k.Asked ? 1u : 0u);
        if (k.Asked) {
            EXPECT_EQ(Host.MessageLines()[0], "Exit Message: Disassembly Text Not Saved.\n\n      Exit Anyway?");
        }
    }
}

} // namespace
} // namespace zorbix
