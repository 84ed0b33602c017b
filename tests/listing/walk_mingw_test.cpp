// Complete listings of real MinGW-built programs, as the batch tool writes them: import
// references before calls, export lines, string references with their wrapping, the entry
// banner, zero filler and the trailer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "support/objdump_coverage.h"
#include "support/run_tool.h"

namespace zorbix {
namespace {

// Indices are signed so that -1 can stand for a line not found.
struct Listing {
    std::vector<std::string> Lines;
    // Matches whole lines only, starting with line from itself.
    long Find(const std::string& text, long from = 0) const {
        for (long i = from; i < static_cast<long>(Lines.size()); ++i)
            if (Lines[i] == text) return i;
        return -1;
    }
    // The first code line at or after line n.
    long NextCodeLine(long n) const {
        // Code lines are told by the colon before their address. The test for an empty line must
        // come first, as the next one reads its first character. Without a code line the result is
        // the number of lines, which is no valid index.
        while (n < static_cast<long>(Lines.size()) && (Lines[n].empty() || Lines[n][0] != ':'))
            ++n;
        return n;
    }
};

// Runs the batch tool on the program and cuts its output into lines. The checks here don't stop
// the test, because a function that returns a value can't use the ASSERT macros; after a failure
// the caller gets whatever lines there are.
Listing ListProgram(const std::string& name, const std::string& dir = ZORBIX_MINGW_DIR) {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(std::filesystem::exists(path)) << path << " " << ZORBIX_MINGW_MISSING << ZORBIX_MINGW64_MISSING;
    test::ToolRun run = test::RunTool(test::ShellQuote(path));
    EXPECT_EQ(run.Status, 0) << run.Err;
    Listing listing;
    std::size_t at = 0;
    while (at < run.Out.size()) {
        std::size_t end = run.Out.find("\r\n", at);
        // The last line must end in CR LF as well; a rest without it is reported and left out.
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF";
            break;
        }
        listing.Lines.push_back(run.Out.substr(at, end - at));
        at = end + 2;
    }
    return listing;
}

TEST(WalkMingw, CallsThroughImportsAreAnnotated) {
    const Listing l = ListProgram("console.exe");
    int references = 0;
    for (long i = 0; i < static_cast<long>(l.Lines.size()); ++i) {
        if (l.Lines[i].rfind("* Reference To: ", 0) != 0) continue;
        ++references;
        // A reference block has a fixed shape: a blank line, the reference, a line with a bar,
        // then the instruction at i + 2.
        EXPECT_EQ(l.Lines[i - 1], "");
        EXPECT_EQ(l.Lines[i + 1], "                                  |");
        // The annotated instruction: a call or jump through a slot, or a call to a thunk.
        const std::string& code = l.Lines[i + 2];
        // The colon, eight address digits and a space fill columns 0 to 9, so the instruction
        // bytes begin at 10 and the comparison needs four characters from there.
        ASSERT_GE(code.size(), 14u);
        // FF15 and FF25 are the call and the jump through a memory slot, E8 and E9 the relative
        // call and jump that reach a thunk.
        EXPECT_TRUE(code.compare(10, 4, "FF15") == 0 || code.compare(10, 4, "FF25") == 0 ||
                    code.compare(10, 2, "E8") == 0 || code.compare(10, 2, "E9") == 0)
            << code;
    }
    // Without this a listing with no references would pass, as the loop would have checked
    // nothing.
    EXPECT_GT(references, 10);
    bool tick = false, malloc = false;
    for (const std::string& line : l.Lines) {
        // Only the name and the DLL are compared; the ordinal between them is left open.
        tick |= line.rfind("* Reference To: GetTickCount, Ord:", 0) == 0 &&
                line.find(" in KERNEL32.dll") != std::string::npos;
        malloc |=
            line.rfind("* Reference To: malloc, Ord:", 0) == 0 && line.find(" in msvcrt.dll") != std::string::npos;
    }
    EXPECT_TRUE(tick);
    EXPECT_TRUE(malloc);
}

TEST(WalkMingw, TheEntryBannerStandsBeforeTheEntryInstruction) {
    const Listing l = ListProgram("console.exe");
    unsigned entry = 0;
    // The address is taken from the listing's own header, so the test depends on no fixed layout
    // of the program. It stays 0 if the header has no such line.
    for (const std::string& line : l.Lines)
        if (std::sscanf(line.c_str(), "Program Entry Point = %X", &entry) == 1) break;
    ASSERT_NE(entry, 0u);
    const long banner = l.Find("//******************** Program Entry Point ********");
    ASSERT_NE(banner, -1);
    char address[16];
    std::snprintf(address, sizeof address, ":%08X ", entry);
    // Ten characters cover the colon, the eight digits and the space after them, which is the
    // whole address field.
    EXPECT_EQ(l.Lines[banner + 1].substr(0, 10), address);
    EXPECT_EQ(l.Lines[banner - 1], "");
}

TEST(WalkMingw, ExportedFunctionsAreMarkedWhereTheirCodeStarts) {
    const Listing l = ListProgram("pelib.dll");
    int exported = 0;
    for (const std::string& header : l.Lines) {
        unsigned address = 0, ordinal = 0;
        char name[128];
        // The ordinal in parentheses is read but not stored, so a full match counts three values.
        // The name is limited to 127 characters to leave room for the terminating zero.
        if (std::sscanf(header.c_str(), " Addr:%X Ord:%u (%*Xh) Name: %127[^\n]", &address, &ordinal, name) != 3)
            continue;
        char exportLine[200];
        // The header gives the ordinal in decimal and the export line in hexadecimal: 10 there is
        // 000Ah here.
        std::snprintf(exportLine, sizeof exportLine, "Exported fn(): %s - Ord:%04Xh", name, ordinal);
        const long at = l.Find(exportLine);
        if (std::string(name) == "Counter") {
            EXPECT_EQ(at, -1); // a data export has no code
            continue;
        }
        ASSERT_NE(at, -1) << exportLine;
        ++exported;
        char field[16];
        std::snprintf(field, sizeof field, ":%08X ", address);
        // Other lines may stand between the export line and its code, so the next code line is
        // looked for instead of taking the one below.
        EXPECT_EQ(l.Lines[l.NextCodeLine(at)].substr(0, 10), field) << exportLine;
    }
    EXPECT_EQ(exported, 4); // Zeta, Alpha, Beta and the unnamed Hidden
}

TEST(WalkMingw, PushedTextsGetStringReferencesWrappedOverLines) {
    const Listing l = ListProgram("strings.exe");
    const std::string ref = "* Possible StringData Ref from Data Obj ->\"";
    EXPECT_NE(l.Find(ref + "Hello from the zorbix string test\""), -1);
    // The text breaks after a space, and that space stays at the end of the piece before the
    // break.
    const long wrapped = l.Find(ref + "This text is long enough to be \"");
    ASSERT_NE(wrapped, -1);
    // Forty spaces are the width of the label before the arrow, which puts each continuation arrow
    // under the first.
    const std::string more = std::string(40, ' ') + "->\"";
    EXPECT_EQ(l.Lines[wrapped + 1], more + "wrapped over several lines of \"");
    EXPECT_EQ(l.Lines[wrapped + 2], more + "the listing, with spaces where \"");
    EXPECT_EQ(l.Lines[wrapped + 3], more + "the lines may break and a last \"");
    EXPECT_EQ(l.Lines[wrapped + 4], more + "short piece\"");
    EXPECT_EQ(l.Lines[wrapped + 5], "                                  |");
    // 68 is the opcode of a push of a 32-bit value, here the text's address.
    EXPECT_EQ(l.Lines[wrapped + 6].compare(10, 2, "68"), 0) << l.Lines[wrapped + 6];
}

// The texts strings.c passes to calls, as their reference lines show them: arrays in the data
// object, literals in the read-only data, ASCII and wide.
const char* const PassedTexts[] = {
    "\"Hello from the zorbix string test\"",
    "\"zorbix\"",
    "\"This text is long enough to be \"",
    "\"Read-only literal\"",
    "L\"Wide text of the test\"",
    "L\"Wide caption\"",
    "L\"Wide literal to a call\"",
};

class WalkMingwStrings : public ::testing::TestWithParam<const char*> {};

TEST_P(WalkMingwStrings, EveryTextPassedToACallIsReferencedAboveItsInstruction) {
    const std::string path = GetParam();
    // The prefix only chooses the 64-bit directory and is cut off to get the file name.
    const Listing l = path.rfind("x64/", 0) == 0 ? ListProgram(path.substr(4), ZORBIX_MINGW64_DIR) : ListProgram(path);
    for (const char* text : PassedTexts) {
        SCOPED_TRACE(text);
        const long at = l.Find("* Possible StringData Ref from Data Obj ->" + std::string(text));
        ASSERT_NE(at, -1);
        // Passes over the continuation lines of a wrapped text; for a text on one line end stays
        // just below the reference.
        long end = at + 1;
        while (end < static_cast<long>(l.Lines.size()) && l.Lines[end].rfind(std::string(40, ' ') + "->\"", 0) == 0)
            ++end;
        // Both the bar and the instruction after it must exist before they are read.
        ASSERT_LT(end + 1, static_cast<long>(l.Lines.size()));
        EXPECT_EQ(l.Lines[end], "                                  |");
        EXPECT_EQ(l.Lines[end + 1].rfind(":", 0), 0u) << l.Lines[end + 1];
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, WalkMingwStrings,
                         ::testing::Values("strings.exe", "strings_mov.exe", "x64/strings.exe"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             // Test names may not hold the dots and slashes of the parameters, so
                             // they are chosen by position and must follow the order of the values
                             // above.
                             return std::string(p.index == 0 ? "Pushed" : p.index == 1 ? "Moved" : "Rip");
                         });

TEST(WalkMingw, ZeroFillerAndTheTrailerEndTheListing) {
    const Listing l = ListProgram("strings.exe");
    const auto filler = std::count_if(l.Lines.begin(), l.Lines.end(), [](const std::string& line) {
        return line.find(" DUP(0)") != std::string::npos;
    });
    EXPECT_GT(filler, 0);
    ASSERT_GE(l.Lines.size(), 300u);
    // The byte copy holds the whole trailer: 100 space lines, the end line, 99 space lines.
    const long end = l.Find(":FFFFFFFF    End Of Listing");
    ASSERT_NE(end, -1);
    // The end line and the 99 lines after it make up the 100.
    EXPECT_EQ(static_cast<long>(l.Lines.size()), end + 100);
    // These filler lines hold a single space and are not empty.
    EXPECT_EQ(std::count(l.Lines.begin() + end - 100, l.Lines.begin() + end, " "), 100);
    EXPECT_EQ(std::count(l.Lines.begin() + end + 1, l.Lines.end(), " "), 99);
}

class WalkMingw64 : public ::testing::TestWithParam<const char*> {};

TEST_P(WalkMingw64, EveryCallThroughAnImportCarriesItsReferenceBlock) {
    const Listing l = ListProgram(GetParam(), ZORBIX_MINGW64_DIR);
    std::set<std::uint64_t> referenced;
    for (long i = 0; i < static_cast<long>(l.Lines.size()); ++i) {
        if (l.Lines[i].rfind("* Reference To: ", 0) != 0) continue;
        EXPECT_EQ(l.Lines[i - 1], "");
        EXPECT_EQ(l.Lines[i + 1], "                                  |");
        const std::string& code = l.Lines[l.NextCodeLine(i)];
        ASSERT_GT(code.size(), 18u);
        // An address inserted a second time fails, so no instruction may have two reference
        // blocks.
        EXPECT_TRUE(referenced.insert(std::stoull(code.substr(1, 16), nullptr, 16)).second) << code;
    }
    // The expected addresses come from objdump's disassembly of the same file, and comparing the
    // sets finds references left out as well as ones too many.
    const std::set<std::uint64_t> expected =
        test::ObjdumpImportBranches(std::string(ZORBIX_MINGW64_DIR) + "/" + GetParam(), ZORBIX_MINGW64_OBJDUMP);
    // Guards against two empty sets that would compare equal.
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(referenced, expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, WalkMingw64,
                         ::testing::Values("console.exe", "console_o2.exe", "gui.exe", "pelib.dll", "pelib_o2.dll"));

} // namespace
} // namespace zorbix
