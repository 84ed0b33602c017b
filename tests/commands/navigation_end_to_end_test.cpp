// Navigation and the lists on real listings: MinGW-built programs (32-bit and 64-bit) and a built
// NE image are opened as the Open command opens them; an import's every call is found in turn,
// and a call is followed and come back from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>

#include "analysis/ne_test_support.h"
#include "commands/command_table.h"
#include "commands/file_commands.h"
#include "commands/search_commands.h"
#include "support/load_helper.h"
#include "view/code_offsets.h"
#include "view/navigation.h"

namespace zorbix {
namespace {

class OpenedProgram : public testing::Test {
  protected:
    OpenedProgram() {
        // No system module files: 16-bit imports by ordinal keep their ordinal names.
        if (const char* previous = std::getenv("WINEPREFIX")) PreviousPrefix = previous;
        setenv("WINEPREFIX", Dir.Path().c_str(), 1);
        AddSearchWindowClosers(c);
        s.View.LinesPerScreen = 30;
    }
    ~OpenedProgram() override {
        if (PreviousPrefix)
            setenv("WINEPREFIX", PreviousPrefix->c_str(), 1);
        else
            unsetenv("WINEPREFIX");
        ReleaseAll(s);
    }
    void Open(const std::string& path) {
        OpenStartFile(c, path);
        ASSERT_TRUE(s.View.ListingShown);
        FlushWorkingFile(s.Listing);
        Lines = test::ListingLines(s.Listing);
    }
    // Opens a copy of a program the test build made; missing says why it may not be there.
    void OpenCopy(const std::string& dir, const std::string& file, const char* missing) {
        const std::string program = dir + "/" + file;
        ASSERT_TRUE(std::filesystem::exists(program)) << missing;
        std::filesystem::copy_file(program, Dir.Path() / file);
        Open((Dir.Path() / file).string());
    }
    std::size_t Row(ListWindow kind, const std::string& text) {
        const std::vector<ListEntry>& e = s.Navigation.Lists.Of(kind).Entries;
        for (std::size_t i = 0; i < e.size(); ++i)
            if (e[i].Text == text) return i;
        ADD_FAILURE() << text << " is not listed";
        return 0;
    }
    // Double-clicks the entry and lets the idle pass search; the line found.
    std::uint32_t Pick(ListWindow kind, const std::string& text) {
        ListDoubleClicked(c, kind, Row(kind, text));
        RunIdleWork(c);
        return s.Navigation.SearchLine - 1;
    }
    // Every line from the code on that matches.
    std::vector<std::uint32_t> LinesMatching(const std::regex& pattern) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t n = s.Listing.CodeListingLine; n < Lines.size(); ++n)
            if (std::regex_search(Lines[n], pattern)) out.push_back(n);
        return out;
    }
    // Follows the call on line n and comes back.
    void FollowCallAndReturn(std::uint32_t n, const std::string& target) {
        MoveTopLine(s.View, s.Listing, n);
        const std::uint32_t from = s.View.TopLine;
        ASSERT_TRUE(CommandEnabled(s, CommandId::ExecuteCall)) << Lines[n];
        ASSERT_TRUE(RunCommand(c, CommandId::ExecuteCall));
        EXPECT_EQ(s.View.TopLineText.substr(0, target.size() + 1), ":" + target) << Lines[n];
        EXPECT_EQ(s.Navigation.Calls.Depth, 1u);
        ASSERT_TRUE(RunCommand(c, CommandId::ReturnFromCall));
        EXPECT_EQ(s.View.TopLine, from);
        EXPECT_EQ(s.View.TopLineText, Lines[from]);
        EXPECT_TRUE(Host.Messages.empty()) << Host.MessageLines().front();
    }

    test::TempDir Dir;
    std::optional<std::string> PreviousPrefix;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    DisassemblyState& s = *State;
    test::ScriptedHost Host;
    CommandContext c{s, Host};
    std::vector<std::string> Lines;
};

TEST_F(OpenedProgram, AMinGWProgramsImportReferencesAndACall) {
    OpenCopy(ZORBIX_MINGW_DIR, "console.exe", ZORBIX_MINGW_MISSING);
    ASSERT_TRUE(RunCommand(c, CommandId::Imports));
    // The import with the most references; its name also stands in the header.
    std::string name;
    std::vector<std::uint32_t> references;
    for (const ListEntry& e : s.Navigation.Lists.Imports.Entries) {
        const std::vector<std::uint32_t> found = LinesMatching(std::regex("^\\* Reference To: " + e.Text + ", "));
        if (found.size() > references.size()) {
            name = e.Text;
            references = found;
        }
    }
    ASSERT_GE(references.size(), 2u);
    std::vector<std::uint32_t> walked;
    for (std::size_t i = 0; i <= references.size(); ++i)
        walked.push_back(Pick(ListWindow::Imports, name));
    references.push_back(references.front()); // and from the start again
    EXPECT_EQ(walked, references) << name;
    EXPECT_TRUE(Host.Messages.empty());

    // A direct call within the code.
    const std::vector<std::uint32_t> calls =
        LinesMatching(std::regex("^:[0-9A-F]{8} E8[0-9A-F]{8} +call [0-9A-F]{8}$"));
    ASSERT_FALSE(calls.empty());
    const std::string& line = Lines[calls.front()];
    FollowCallAndReturn(calls.front(), line.substr(line.size() - 8));
}

TEST_F(OpenedProgram, A64BitProgramsImportsCallsJumpsGotoAndStatus) {
    OpenCopy(ZORBIX_MINGW64_DIR, "console.exe", ZORBIX_MINGW64_MISSING);
    ASSERT_EQ(s.Listing.Kind, ListingKind::Flat64);
    const std::uint64_t base = s.Image.ImageBase64;
    ASSERT_GT(base, 0xFFFFFFFFu);

    ASSERT_TRUE(RunCommand(c, CommandId::Imports));
    const std::vector<std::uint32_t> references = LinesMatching(std::regex("^\\* Reference To: malloc, "));
    ASSERT_GE(references.size(), 2u);
    for (std::uint32_t expected : {references[0], references[1]})
        EXPECT_EQ(Pick(ListWindow::Imports, "malloc"), expected);

    // A direct call and a jump within the code: 16-digit targets, the text at column 42.
    const std::vector<std::uint32_t> calls =
        LinesMatching(std::regex("^:[0-9A-F]{16} E8[0-9A-F]{8} +call [0-9A-F]{16}$"));
    ASSERT_FALSE(calls.empty());
    FollowCallAndReturn(calls.front(), Lines[calls.front()].substr(Lines[calls.front()].size() - 16));
    const std::vector<std::uint32_t> jumps =
        LinesMatching(std::regex("^:[0-9A-F]{16} E9[0-9A-F]{8} +jmp [0-9A-F]{16}$"));
    ASSERT_FALSE(jumps.empty());
    MoveTopLine(s.View, s.Listing, jumps.front());
    ASSERT_TRUE(CommandEnabled(s, CommandId::ExecuteJump));
    ASSERT_TRUE(RunCommand(c, CommandId::ExecuteJump));
    EXPECT_EQ(s.View.TopLineText.substr(1, 16), Lines[jumps.front()].substr(Lines[jumps.front()].size() - 16));
    // A jump through a register names no address.
    MoveTopLine(s.View, s.Listing, LinesMatching(std::regex("^:[0-9A-F]{16} FFE0 +jmp rax$")).at(0));
    EXPECT_FALSE(CommandEnabled(s, CommandId::ExecuteJump));

    // Goto Code Location takes 16 digits with the base; an address inside an instruction goes to
    // that instruction, one below the code to the first.
    // The code begins: ret; a nop of eleven bytes, two 66h in front, at 1001.
    const std::uint32_t nop = LinesMatching(std::regex("^:0000000140001001 66662E0F1F84")).at(0);
    Host.LineEntries = {GotoLineData{"0000000140001004"}, GotoLineData{"1000"}};
    ASSERT_TRUE(RunCommand(c, CommandId::GotoCodeLocation));
    ASSERT_EQ(Host.LineDialogsShown.size(), 1u);
    EXPECT_TRUE(Host.LineDialogsShown[0].Listing64);
    EXPECT_EQ(Host.LineDialogsShown[0].OffsetText, "0000000140001000");
    EXPECT_EQ(s.View.TopLine, nop);
    EXPECT_EQ(s.Navigation.GotoLocation, FlatAddress(ListingKind::Flat64, 0x140001001));
    ASSERT_TRUE(RunCommand(c, CommandId::GotoCodeLocation));
    EXPECT_EQ(Host.LineDialogsShown[1].OffsetText, "0000000140001001");
    EXPECT_EQ(s.View.TopLineText.substr(0, 18), ":0000000140001000 ");

    // The status text gives the top line's address and its place in the file.
    EXPECT_NE(ViewStatus(s.View, s.Image, s.Walk, s.Listing, s.Input.InputTitle)
                  .find(" Code Data @:0000000140001000 @Offset 00000400h in"),
              std::string::npos);
    EXPECT_TRUE(Host.Messages.empty()) << Host.MessageLines().front();
}

TEST_F(OpenedProgram, A64BitLibrarysExportsAreFound) {
    OpenCopy(ZORBIX_MINGW64_DIR, "pelib.dll", ZORBIX_MINGW64_MISSING);
    ASSERT_TRUE(RunCommand(c, CommandId::Exports));
    for (const char* name : {"Zeta", "Alpha", "Beta"}) {
        const std::uint32_t line = Pick(ListWindow::Exports, name);
        EXPECT_EQ(Lines[line].rfind(std::string("Exported fn(): ") + name + " - Ord:", 0), 0u) << name;
    }
    EXPECT_TRUE(Host.Messages.empty()) << Host.MessageLines().front();
}

TEST_F(OpenedProgram, AnNEImagesImportReferencesExportsAndAFarCall) {
    Open(test::WriteNe(Dir, fixtures::BuildNe(fixtures::SampleNe()), "sample.exe"));
    ASSERT_TRUE(RunCommand(c, CommandId::Imports));
    const std::vector<std::uint32_t> calls = LinesMatching(std::regex("KERNEL\\.Ord\\{0005h\\}$"));
    ASSERT_EQ(calls.size(), 3u);
    for (std::uint32_t expected : {calls[0], calls[1], calls[2], calls[0]})
        EXPECT_EQ(Pick(ListWindow::Imports, "KERNEL.Ord{0005h}"), expected);
    // The two words of one import on neighbouring lines.
    const std::uint32_t word = Pick(ListWindow::Imports, "KERNEL.Ord{0006h}");
    EXPECT_EQ(Lines[word].substr(0, 10), ":0001.003C");
    EXPECT_EQ(Pick(ListWindow::Imports, "KERNEL.Ord{0006h}"), word + 1);
    EXPECT_TRUE(Host.Messages.empty());

    ASSERT_TRUE(RunCommand(c, CommandId::Exports));
    EXPECT_EQ(Lines[Pick(ListWindow::Exports, "ADDPROC")], "Exported fn(): ADDPROC - Ord:0004h");
    EXPECT_EQ(Lines[Pick(ListWindow::Exports, "Sample NE image")], "Exported fn(): Sample NE image - Ord:0000h");
    EXPECT_EQ(Lines[Pick(ListWindow::Exports, "FUNC001")], "Exported fn(): FUNC001 - Ord:0006h");

    // call 0002.0018h: into the other segment, and back.
    const std::vector<std::uint32_t> far = LinesMatching(std::regex("call 0002\\.0018h$"));
    ASSERT_EQ(far.size(), 1u);
    FollowCallAndReturn(far.front(), "0002.0018");
    // A load closes the lists.
    CloseModelessWindows(c);
    EXPECT_EQ(Host.ListWindowsClosed, (std::vector<ListWindow>{ListWindow::Imports, ListWindow::Exports}));
}

// A COM file's offsets start at 0100: an offset below is raised to the first instruction, one
// past the end lowered to the last.
TEST_F(OpenedProgram, AComFilesGotoCodeLocationClampsToItsOffsets) {
    fixtures::NeBytes com(0x40, 0x90);
    com.push_back(0xC3);
    Host.DialogEntries.push_back(RawBinaryDialogData{"0", true});
    Open(test::WriteNe(Dir, com, "prog.com"));
    const struct {
        const char* Offset;
        const char* Shown;
    } cases[] = {{"0050", ":0001.0100"}, {"0000", ":0001.0100"}, {"0120", ":0001.0120"}, {"FFFF", ":0001.0140"}};
    for (const auto& k : cases) {
        Host.NELineEntries.push_back(GotoNELineData{k.Offset, "1"});
        ASSERT_TRUE(RunCommand(c, CommandId::GotoCodeLocation));
        EXPECT_TRUE(Host.Messages.empty()) << k.Offset;
        EXPECT_EQ(Lines[s.Navigation.SearchLine - 1].substr(0, 10), k.Shown) << k.Offset;
    }
}

} // namespace
} // namespace zorbix
