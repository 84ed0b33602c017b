// The line search: direction, letter case, spans, the mark filter and whole names, and blocks of
// the working file read in one piece, checked against a plain line-by-line search.
#include "view/line_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "support/listing_builder.h"

namespace zorbix {
namespace {

using test::ListingBuilder;

// These tests drive SearchLines over listings made in memory. A test adds its lines with Add,
// calls Show, and only then searches. The result is the line's number counted from 1, with 0 for
// no hit, while the start line, Span and Found count from 0. A hit also leaves its first and last
// column with the line, which Span reads back. The last test compares thousands of lines with a
// simple search written out in the test itself.
class LineSearchTest : public testing::Test, protected ListingBuilder {
  protected:
    std::uint32_t Search(std::string_view text, std::uint32_t start, bool down = true, bool matchCase = false,
                         std::uint32_t mask = 0, bool whole = false) {
        return SearchLines(
            s.Listing,
            {.Text = text, .Start = start, .Down = down, .MatchCase = matchCase, .MarkMask = mask, .WholeName = whole});
    }
};

TEST_F(LineSearchTest, LetterCaseDirectionAndTheLinesVisited) {
    Add("header: call");               // 0
    Add(":00401000 E8 CALL 00401234"); // 1
    Add(":00401005 E8 call 00401234"); // 2
    Add("nothing here");               // 3
    Show();
    struct Case {
        const char* Text;
        std::uint32_t Start;
        bool Down, MatchCase;
        std::uint32_t Expected;
    };
    const Case cases[] = {
        {"call", 1, true, false, 2},  {"call", 1, true, true, 3},     {"CALL", 2, true, true, 0},
        {"call", 3, false, false, 3}, {"call", 3, false, true, 3},    {"CALL", 3, false, true, 2},
        {"call", 0, false, false, 1}, {"header", 3, false, false, 1}, {"call", 99, false, false, 3},
        {"", 0, true, false, 0},      {"nothing", 4, true, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search(c.Text, c.Start, c.Down, c.MatchCase), c.Expected)
            << c.Text << " from " << c.Start << (c.Down ? " down" : " up") << (c.MatchCase ? " case" : "");
}

TEST_F(LineSearchTest, TheSpanCoversTheFirstHitAtEitherEndOfALine) {
    const std::string longest = "abc" + std::string(249, '-') + "xyz"; // 255 characters
    Add(longest);
    Add("xyz in the middle, xyz again");
    Show();
    EXPECT_EQ(Search("ABC", 0), 1u);
    // The low byte is the first column of the hit and the high byte the last, so columns 0 to 2
    // give 0200h. On a line of 255 characters the final three are columns 252 to 254, or FEFCh,
    // which still fits in two bytes.
    EXPECT_EQ(Span(0), 0x0200);
    EXPECT_TRUE(Found(0));
    EXPECT_EQ(Search("xyz", 0), 1u); // a later hit on the same line replaces its span
    EXPECT_EQ(Span(0), 0xFEFC);
    EXPECT_EQ(Search("again", 1), 2u);
    EXPECT_EQ(Span(1), 0x1B17);
    EXPECT_EQ(Search("xyz", 1, false, true), 2u);
    EXPECT_EQ(Span(1), 0x0200); // the first hit of the line, also going up
}

TEST_F(LineSearchTest, TheMarkFilterAndWholeNamesKeepToReferences) {
    Add("Addr:0000E46A hint(03C2) Name: printf");                                   // 0 header, no mark
    Add("* Reference To: sprintf, Ord:03C2h in msvcrt.dll", ImportRefMark);         // 1
    Add("* Reference To: printf_s, Ord:03C3h in msvcrt.dll", ImportRefMark);        // 2
    Add(":00401000 FF15 call dword ptr [printf]");                                  // 3 no mark
    Add("* Reference To: PRINTF, Ord:03C4h in msvcrt.dll", ImportRefMark);          // 4
    Add(":0001.0020 9A call KERNEL.Ord{0005h}", ImportRefMark);                     // 5
    Add(":0001.0025 B8 mov ax, OFFSET ADDR of MYKERNEL.Ord{0005h}", ImportRefMark); // 6
    Add("* Possible StringData Ref from Data Obj ->\"printf\"", StringRefMark);     // 7
    Show();
    EXPECT_EQ(Search("printf", 0), 1u);                                    // any line, inside names
    EXPECT_EQ(Search("printf", 0, true, false, ImportRefMark), 2u);        // marked lines only
    EXPECT_EQ(Search("printf", 0, true, false, ImportRefMark, true), 5u);  // and whole names
    EXPECT_EQ(Span(4), 0x1510);                                            // columns 16 to 21
    EXPECT_EQ(Search("printf", 6, false, false, ImportRefMark, true), 5u); // up as well
    EXPECT_EQ(Search("KERNEL.Ord{0005h}", 0, true, false, ImportRefMark, true), 6u);
    EXPECT_EQ(Search("KERNEL.Ord{0005h}", 6, true, false, ImportRefMark, true), 0u);
    EXPECT_EQ(Search("\"printf\"", 0, true, false, StringRefMark, true), 8u);
    EXPECT_EQ(Search("printf", 0, true, false, ExportMark, true), 0u);
}

TEST_F(LineSearchTest, SearchStopsBeforeItsStopLine) {
    for (int i = 0; i < 10; ++i)
        Add("line " + std::to_string(i), i == 7 ? ImportRefMark : 0);
    Show();
    EXPECT_EQ(SearchLines(s.Listing, {.Text = "line", .Start = 2, .MarkMask = ImportRefMark, .Stop = 7}), 0u);
    EXPECT_EQ(SearchLines(s.Listing, {.Text = "line", .Start = 2, .MarkMask = ImportRefMark, .Stop = 8}), 8u);
}

// Several megabytes of lines, so that every search crosses blocks, against a plain search.
TEST_F(LineSearchTest, BlocksGiveTheResultsOfALineByLineSearch) {
    // A fixed seed gives the same listing and the same searches on every run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    const char* words[] = {"mov", "Call", "push", "jmp", "lea", "Near", "ret", "ZORBIX", "xyz"};
    for (int i = 0; i < 60000; ++i) {
        std::string line = ":" + std::to_string(100000 + i);
        const int count = static_cast<int>(random() % 12);
        for (int w = 0; w < count; ++w)
            line += std::string(" ") + words[random() % 9];
        Add(line, random() % 5 == 0 ? StringRefMark : 0);
    }
    Show();
    const std::uint32_t count = s.Listing.LineCount;
    std::vector<std::string> texts, folded;
    for (std::uint32_t n = 0; n < count; ++n) {
        texts.push_back(Text(n));
        folded.push_back(texts.back());
        std::transform(folded.back().begin(), folded.back().end(), folded.back().begin(), ::tolower);
    }
    auto expected = [&](std::string needle, std::uint32_t start, bool down, bool matchCase,
                        std::uint32_t mask) -> std::pair<std::uint32_t, std::uint16_t> {
        if (!matchCase) std::transform(needle.begin(), needle.end(), needle.begin(), ::tolower);
        // The counter is signed and wider than the line numbers because going up ends when it
        // falls below 0, which an unsigned one never does.
        for (std::int64_t n = std::min(start, count - 1); down ? n < count : n >= 0; n += down ? 1 : -1) {
            if (mask && LineKind(s.Listing, n) != mask) continue;
            const std::string& text = matchCase ? texts[n] : folded[n];
            const std::size_t p = text.find(needle);
            if (p != std::string::npos)
                return {static_cast<std::uint32_t>(n + 1),
                        static_cast<std::uint16_t>(p | (p + needle.size() - 1) << 8)};
        }
        return {0, 0};
    };
    // "159999 " can only occur on the last line, which makes a downward search cross everything
    // after its start.
    const char* needles[] = {"zorbix xyz xyz", "near ret", "Call Call Call Call", "159999 ", "mov lea jmp push"};
    // Sixty is the least common multiple of 5, 4, 3 and 2, so each needle meets every combination
    // of direction, case and mask that the remainders below produce.
    for (int i = 0; i < 60; ++i) {
        const std::string needle = needles[i % 5];
        const auto start = static_cast<std::uint32_t>(random() % count);
        const bool down = i % 2 == 0, matchCase = i % 3 == 0;
        const std::uint32_t mask = i % 4 == 0 ? StringRefMark : 0;
        const auto [line, span] = expected(needle, start, down, matchCase, mask);
        EXPECT_EQ(Search(needle, start, down, matchCase, mask), line)
            << needle << " from " << start << (down ? " down" : " up") << (matchCase ? " case" : "") << mask;
        // Without a hit there is no line whose span could be compared, and line - 1 would wrap
        // round.
        if (line) {
            EXPECT_EQ(Span(line - 1), span) << needle;
        }
    }
}

} // namespace
} // namespace zorbix
