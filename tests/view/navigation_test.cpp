// The pure parts of navigation: where a found line puts the view, Goto Page's line, the target
// Execute Jump and Execute Call take from the top line, and the 16-bit start estimate.
#include "view/navigation.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "view/jump_targets.h"

namespace zorbix {
namespace {

TEST(Navigation, FoundLinesComeToTheTopOrLieInTheLastScreenWithinTheListing) {
    struct Case {
        std::uint32_t Lines, Screen, Found, Top;
    };
    const Case cases[] = {
        {1000, 20, 1, 0},
        {1000, 20, 101, 100},
        {1000, 20, 981, 980}, // the last full screen's top
        {1000, 20, 982, 963}, // near the end: the line on the last but one row
        {1000, 20, 1000, 980},
        {30, 20, 25, 6},
        {1000, 1, 500, 499},
        {1000, 1, 1000, 999},
        // Listings no longer than two screens, or shorter than one: never below line 0.
        {10, 20, 5, 0},
        {10, 20, 10, 0},
        {20, 20, 20, 0},
        {39, 20, 39, 19},
    };
    for (const Case& c : cases) {
        const std::uint32_t top = TopLineShowing(c.Lines, c.Screen, c.Found);
        EXPECT_EQ(top, c.Top) << c.Lines << " lines, " << c.Screen << " a screen, line " << c.Found - 1;
        EXPECT_LE(top, c.Found - 1);
        EXPECT_LT(c.Found - 1, top + c.Screen) << "the line is shown";
    }
}

TEST(Navigation, PageNumbersTypedGoToTheFirstLineOfTheirPage) {
    ViewState v;
    v.LinesPerPage = 60; // 56 listing lines a page
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0}, {"0", 0}, {"1", 0}, {"   3", 112}, {"abc", 0}, {"2x", 56}, {"10", 504}, {"999999", 504},
    };
    for (const auto& [text, line] : cases)
        EXPECT_EQ(PageTopLine(text, v, 10 * 56 - 3), line) << '"' << text << '"'; // ten pages, the last not full
    EXPECT_EQ(PageTopLine("3", v, 0), 0u);
}

// The instruction starts at column 34: a colon, 8 digits, a space and 24 columns of bytes. Longer
// bytes would push it to the right.
std::string Code32(std::uint32_t address, const char* bytes, const char* text) {
    char line[128];
    std::snprintf(line, sizeof line, ":%08X %-24s%s", address, bytes, text);
    return line;
}

// The segment is printed in decimal and the offset in hex. The byte field is one narrower than in
// Code32, so the instruction again starts at column 34: 1 + 4 + 1 + 4 + 1 + 23.
std::string Code16(std::uint32_t segment, std::uint32_t offset, const char* bytes, const char* text) {
    char line[128];
    std::snprintf(line, sizeof line, ":%04u.%04X %-23s%s", segment, offset, bytes, text);
    return line;
}

// A target as the listing writes it, to compare with the operand; empty for none.
std::string TargetText(const std::optional<CodeAddress>& target) { return target ? AddressText(*target) : ""; }

TEST(Navigation, JumpAndCallTargetsOf32BitLines) {
    ImageTables image;
    image.ImageBase = 0x400000;
    image.CodeRva = 0x1000;
    image.CodeSize = 0x2000;
    image.HasSecondCodeObject = true;
    image.SecondCodeRva = 0x5000;
    image.SecondCodeSize = 0x100;
    struct Case {
        const char* Text;
        Transfer Kind;
        const char* Target; // empty: disabled
    };
    const Case cases[] = {
        {"jmp 00402000", Transfer::Jump, "00402000"},
        {"jne 00401056", Transfer::Jump, "00401056"},
        {"call 00402FFF", Transfer::Call, "00402FFF"},
        {"call 00402000", Transfer::Jump, ""},
        {"jmp 00402000", Transfer::Call, ""},
        {"jmp dword ptr [00402000]", Transfer::Jump, ""},
        {"call dword ptr [0040E154]", Transfer::Call, ""},
        {"jmp eax", Transfer::Jump, ""},
        {"call esi", Transfer::Call, ""},
        {"jmp 00403000", Transfer::Jump, ""},
        {"jmp 00400FFF", Transfer::Jump, ""},
        {"jmp 00405010", Transfer::Jump, "00405010"},
        {"call 00405100", Transfer::Call, ""},
        {"jmp 00404000", Transfer::Jump, ""},
        {"jmp 0040200a", Transfer::Jump, ""},
        {"jmp 004020001", Transfer::Jump, ""},
        {"jmp 00402000 ", Transfer::Jump, ""},
        {"jmp 0040200", Transfer::Jump, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TargetText(TransferTarget(Code32(0x401000, "E9FB0F0000", c.Text), image, c.Kind)), c.Target)
            << c.Text;
    }
    // Only a code line counts, and only as far as it goes.
    EXPECT_FALSE(TransferTarget("* Reference To: jmp 00402000                jmp 00402000", image, Transfer::Jump));
    EXPECT_FALSE(TransferTarget(":00401000 90", image, Transfer::Jump));
    EXPECT_FALSE(TransferTarget(Code32(0x401000, "EB00", "j"), image, Transfer::Jump));
    EXPECT_FALSE(TransferTarget("", image, Transfer::Call));
    image.HasSecondCodeObject = false;
    EXPECT_FALSE(TransferTarget(Code32(0x401000, "E9", "jmp 00405010"), image, Transfer::Jump));
}

TEST(Navigation, JumpAndCallTargetsOf16BitLines) {
    ImageTables image;
    image.IsNE = true;
    struct Case {
        const char* Text;
        Transfer Kind;
        const char* Target;
    };
    const Case cases[] = {
        {"jmp 0123", Transfer::Jump, "0002.0123"},
        {"jne 00C2", Transfer::Jump, "0002.00C2"},
        {"call 0040", Transfer::Call, "0002.0040"},
        {"jmp 0003.0010", Transfer::Jump, "0003.0010"},
        {"call 0002.0000h", Transfer::Call, "0002.0000"},
        {"call 0001.001Bh", Transfer::Call, "0001.001B"},
        {"jmp 2451:3F0D", Transfer::Jump, ""},
        {"call 4B86:F618", Transfer::Call, ""},
        {"jmp si", Transfer::Jump, ""},
        {"call KERNEL.Ord{0005h}", Transfer::Call, ""},
        {"jmp 00c2", Transfer::Jump, ""},
        {"jmp 0002.00100", Transfer::Jump, ""},
        {"jmp 002A.0010", Transfer::Jump, ""},
        {"jmp word ptr [bx+0010]", Transfer::Jump, ""},
        {"jmp 0002.0010x", Transfer::Jump, ""},
        {"call 0123", Transfer::Jump, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TargetText(TransferTarget(Code16(2, 0x10, "EB0E", c.Text), image, c.Kind)), c.Target) << c.Text;
    }
    image.IsNE = false;
    image.Is16BitBinary = true;
    EXPECT_EQ(TransferTarget(Code16(1, 0x12F, "EB91", "jmp 00C2"), image, Transfer::Jump), SegmentAddress(1, 0xC2));
}

TEST(Navigation, SixteenBitEstimatesStayInTheSegmentAndRefuseWhatHasNoCode) {
    ImageTables image;
    image.IsNE = true;
    image.ObjectCount = 3;
    image.ObjectTable[2].Flags = 1; // a data segment
    WalkState walk;
    walk.SegmentFirstLine[1] = 10;
    walk.SegmentLastLine[1] = 110;
    walk.SegmentLength[1] = 0x100;
    walk.SegmentFirstLine[2] = walk.SegmentLastLine[2] = 120; // walked, but no code
    // The estimate interpolates between the segment's first and last line: 10 + 100 * 0x80 / 0x100
    // = 60.
    EXPECT_EQ(SegmentLineEstimate(image, walk, 1000, 1, 0x80).value_or(0), 60u);
    EXPECT_EQ(SegmentLineEstimate(image, walk, 1000, 1, 0).value_or(0), 10u);
    EXPECT_EQ(SegmentLineEstimate(image, walk, 1000, 1, 0xFFFF).value_or(0), 110u); // past the segment
    EXPECT_EQ(SegmentLineEstimate(image, walk, 50, 1, 0xFFFF).value_or(0), 49u);    // and past the listing
    // Segment numbers start at 1, segment 2 begins and ends on the same line, segment 3 is given
    // no lines, and the others exceed ObjectCount.
    for (std::uint32_t segment : {0u, 2u, 3u, 4u, 301u, 0xFFFFu})
        EXPECT_FALSE(SegmentLineEstimate(image, walk, 1000, segment, 0x10)) << segment;
    image.CodeRva = 0x100; // a COM file's offsets start at 0100
    // The expected 60 equals 10 + 100 * 0x100 / 0x200, with the start added to the length. Taking
    // it off the offset instead would give 10.
    EXPECT_EQ(SegmentLineEstimate(image, walk, 1000, 1, 0x100).value_or(0), 60u);
}

} // namespace
} // namespace zorbix
