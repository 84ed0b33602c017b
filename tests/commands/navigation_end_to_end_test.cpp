// Navigation and the lists on real listings: a MinGW-built program and a built NE image are
// opened as the Open command opens them; an import's every call is found in turn, and a call is
// followed and come back from.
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
        if (PreviousPrefix) setenv("WINEPREFIX", PreviousPrefix->c_str(), 1);
        else unsetenv("WINEPREFIX");
        ReleaseAll(s);
    }
    void Open(const std::string& path) {
        OpenStartFile(c, path);
        ASSERT_TRUE(s.View.ListingShown);
        FlushWorkingFile(s.Listing);
        Lines = test::ListingLines(s.Listing);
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
        return s.View.SearchLine - 1;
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
        EXPECT_EQ(s.View.ReturnDepth, 1u);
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
    const std::string program = std::string(ZORBIX_MINGW_DIR) + "/console.exe";
    ASSERT_TRUE(std::filesystem::exists(program)) << ZORBIX_MINGW_MISSING;
    std::filesystem::copy_file(program, Dir.Path() / "console.exe");
    Open((Dir.Path() / "console.exe").string());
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
    for (std::size_t i = 0; i <= references.size(); ++i) walked.push_back(Pick(ListWindow::Imports, name));
    references.push_back(references.front()); // and from the start again
    EXPECT_EQ(walked, references) << name;
    EXPECT_TRUE(Host.Messages.empty());

    // A direct call within the code.
    const std::vector<std::uint32_t> calls = LinesMatching(std::regex("^:[0-9A-F]{8} E8[0-9A-F]{8} +call [0-9A-F]{8}$"));
    ASSERT_FALSE(calls.empty());
    const std::string& line = Lines[calls.front()];
    FollowCallAndReturn(calls.front(), line.substr(line.size() - 8));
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

} // namespace
} // namespace zorbix
