// NE files at and past the capacities, and damaged ones: what loads, what fails, and with which
// message.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "analysis/ne_reader.h"
#include "analysis/ne_test_support.h"

namespace zorbix {
namespace {

using fixtures::BuildNe;
using fixtures::LayOutNe;
using fixtures::NeBundle;
using fixtures::NeBytes;
using fixtures::NeEntry;
using fixtures::NeImage;
using fixtures::NeSegment;
using fixtures::SampleNe;
using test::ScriptedHost;
using test::TempDir;

// Starts from a good sample image, overfills or damages one part, and loads it to see what is
// kept, cut or refused. Values the builder accepts are changed in the NeImage before BuildNe;
// others are patched into the finished bytes at positions from LayOutNe, which must be given the
// same image as the build. A load then either fails with one message and an empty listing, or
// succeeds with image fields and header lines that show the same cut. CountStartingWith counts
// rows by their prefix, for tables too long to spell out.
std::size_t CountStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

TEST(NeDamage, MoreThan300SegmentsKeepTheFirst300) {
    NeImage image = SampleNe();
    image.Segments.clear();
    // One segment more than the table holds, each of two bytes, so the 300 kept ones make a code
    // size of 600.
    for (int i = 0; i < 301; ++i)
        image.Segments.push_back(NeSegment{fixtures::NeCode, {0x90, 0xC3}});
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, image);
    ASSERT_TRUE(r.Loaded);
    DisassemblyState& s = *r.State;
    EXPECT_EQ(s.Image.ObjectCount, 300);
    EXPECT_EQ(s.Image.NeSegmentCount, 300);
    EXPECT_EQ(NeHeaderReader(s.Image).U16Or(NeSegmentCountField), 301); // the header as the file has it
    EXPECT_EQ(s.Image.ObjectTable[299].Name, "CSEG300");
    EXPECT_EQ(s.Image.NeLastCodeSegment, 300u);
    EXPECT_EQ(s.Image.CodeSize, 600u);
    const std::vector<std::string> lines = test::HeaderLines(s);
    // The listing shows the number kept, not the 301 of the file's header.
    EXPECT_EQ(lines.at(4), "Number of Code/Data Segments = 300");
    EXPECT_EQ(CountStartingWith(lines, "    CSEG"), 300u);
    EXPECT_EQ(lines.at(6 + 299).substr(0, 12), "    CSEG300 ");
}

TEST(NeDamage, FilesThatCannotBeLoaded) {
    struct Case {
        const char* Name;
        std::function<void(NeImage&)> Image;
        std::function<void(NeBytes&, const fixtures::NeLayout&)> Bytes;
        std::string Message;
        int Beeps;
    };
    // A case changes the image before it is built or the bytes afterwards. A segment table offset
    // of 0xFFF0 leads past the end of the file, so no record can be read and the file counts as
    // having no segments. The third case cuts the NE header itself, which is 0x40 bytes long, and
    // fails as a read error without a beep.
    const Case cases[] = {
        {"no segments", [](NeImage& i) { i.Segments.clear(); }, nullptr,
         "Orlenix Message: This 16 Bit Windows NE File has zero Segments", 1},
        {"segment table past the end", nullptr,
         [](NeBytes& b, const fixtures::NeLayout& l) { test::PutU16At(b, l.Header + 0x22, 0xFFF0); },
         "Orlenix Message: This 16 Bit Windows NE File has zero Segments", 1},
        {"header cut short", nullptr, [](NeBytes& b, const fixtures::NeLayout& l) { b.resize(l.Header + 0x30); },
         "Orlenix Message: NE File Cannot Be Read", 0},
    };
    for (const Case& c : cases) {
        NeImage image = SampleNe();
        // The hook a case does not use is null, and calling an empty std::function throws.
        if (c.Image) c.Image(image);
        NeBytes bytes = BuildNe(image);
        // The layout comes from the image as changed above, so its offsets fit the bytes just
        // built.
        if (c.Bytes) c.Bytes(bytes, LayOutNe(image));
        TempDir dir;
        ScriptedHost host;
        test::LoadResult r = test::LoadFile(test::WriteNe(dir, bytes), host);
        EXPECT_FALSE(r.Loaded) << c.Name;
        EXPECT_EQ(host.MessageLines(), std::vector<std::string>{c.Message}) << c.Name;
        EXPECT_EQ(host.Beeps, c.Beeps) << c.Name;
        EXPECT_EQ(r.State->Listing.LineCount, 0u) << c.Name;
    }
}

// Ordinals past 1999 have no entry slot: the entry table stops at the last slot and names with
// such ordinals are dropped.
TEST(NeDamage, OrdinalsBeyond1999AreDropped) {
    NeImage image = SampleNe();
    image.EntryTable.clear();
    // Bundles of type 0 only use up ordinals and carry no entries: 7 * 255 = 1785, and 200 more
    // make 1985. This brings the next bundle to the last slots with little data.
    for (int i = 0; i < 7; ++i)
        image.EntryTable.push_back(NeBundle{0, 255, {}}); // ordinals 1..1785
    image.EntryTable.push_back(NeBundle{0, 200, {}});     // 1786..1985
    NeBundle movable{0xFF, 0, {}};
    // The offset tells which entry landed in a slot: entry k has ordinal 1986 + k and offset 2 *
    // k. Ordinal 1999 is k = 13 with offset 0x1A, and the six entries after it have no slot.
    for (std::uint16_t k = 0; k < 20; ++k)
        movable.Entries.push_back(NeEntry{0, 2, static_cast<std::uint16_t>(k * 2)});
    image.EntryTable.push_back(movable);                                      // 1986..2005
    image.EntryTable.push_back(NeBundle{1, 0, {{1, 0, 0x10}, {1, 0, 0x20}}}); // past the slots
    // Each name table has one ordinal without a slot. 2000 is the first such value and 65535 the
    // largest possible.
    image.ResidentNames = {{"BIG", 0}, {"MIDDLE", 1990}, {"TOOFAR", 2000}};
    image.NonresidentNames = {{"Big one", 0}, {"WAYOFF", 65535}, {"LAST", 1999}};
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, image);
    ASSERT_TRUE(r.Loaded);
    DisassemblyState& s = *r.State;
    // The count includes slot 0, which no entry uses because ordinals start at 1.
    EXPECT_EQ(s.Image.EntryCount, 2000);
    EXPECT_EQ(s.Image.EntrySegment[1999], 2);
    EXPECT_EQ(s.Image.EntryOffset[1999], 13 * 2);
    EXPECT_EQ(s.Image.EntryType[1999], 0xFF);
    EXPECT_EQ(s.Image.ResidentNameCount, 2u);
    EXPECT_EQ(s.Image.NonresidentNameCount, 2u);
    // The highest named ordinal is also the last slot, so no unnamed ordinals remain above it and
    // the internal functions section is left out.
    EXPECT_EQ(s.Image.HighestExportOrdinal, 1999);
    const std::vector<std::string> lines = test::HeaderLines(s);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "++++++ INTERNAL FUNCTIONS ++++++++++++++++++"), lines.end());
    // Ordinal 1990 is k = 4 in the movable bundle, hence the offset 0008 in its row.
    EXPECT_EQ(test::LinesBetween(lines, "Number of Entry Table Functions = 0004 (decimal)",
                                 "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++"),
              (std::vector<std::string>{
                  "",
                  "",
                  " Addr:0001.0000 Ord:0000d Type:00h Name: BIG ",
                  " Addr:0001.0000 Ord:0000d Type:00h Name: Big one ",
                  " Addr:0002.0008 Ord:1990d Type:FFh Name: MIDDLE ",
                  " Addr:0002.001A Ord:1999d Type:FFh Name: LAST ",
                  "",
                  "",
                  "",
                  "",
              }));
    EXPECT_EQ(s.Image.ExportCount, 4u);
}

TEST(NeDamage, InternalFunctionsRunUpToTheLastSlot) {
    NeImage image = SampleNe();
    image.EntryTable.clear();
    // 8 * 250 = 2000 ordinals, one more than the slots can take.
    for (int i = 0; i < 8; ++i)
        image.EntryTable.push_back(NeBundle{0, 250, {}}); // ordinals 1..2000
    image.ResidentNames = {{"BIG", 0}, {"MIDDLE", 1990}};
    image.NonresidentNames = {};
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, image);
    ASSERT_TRUE(r.Loaded);
    DisassemblyState& s = *r.State;
    EXPECT_EQ(s.Image.EntryCount, 2000);
    const std::vector<std::string> internal =
        test::LinesBetween(test::HeaderLines(s), "++++++ INTERNAL FUNCTIONS ++++++++++++++++++",
                           "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
    // One blank line, the nine functions and two blank lines. The nine are the ordinals 1991 to
    // 1999, since 1990 is the highest one with a name and 2000 has no slot.
    ASSERT_EQ(internal.size(), 1u + 9u + 2u);
    EXPECT_EQ(internal[1], " Addr:0000.0000 Ord:1991d Type:00h Name: FUNC001 ");
    EXPECT_EQ(internal[9], " Addr:0000.0000 Ord:1999d Type:00h Name: FUNC009 ");
    // Two named exports and nine internal functions, which also raise the highest ordinal to 1999.
    EXPECT_EQ(s.Image.ExportCount, 11u);
    EXPECT_EQ(s.Image.HighestExportOrdinal, 1999);
}

// The export table holds 2000 entries: surplus names and internal functions are dropped.
TEST(NeDamage, ExportTableKeepsItsCapacity) {
    NeImage image = SampleNe();
    image.ResidentNames = {};
    // Names that share an ordinal are not merged, so 1500 entries can all use ordinal 1.
    for (int i = 0; i < 1500; ++i)
        image.ResidentNames.push_back({"R" + std::to_string(i), 1});
    image.NonresidentNames = {};
    for (int i = 0; i < 600; ++i)
        image.NonresidentNames.push_back({"N" + std::to_string(i), 2});
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, image);
    ASSERT_TRUE(r.Loaded);
    DisassemblyState& s = *r.State;
    EXPECT_EQ(s.Image.ExportCount, 2000u);
    EXPECT_EQ(s.Image.ResidentNameCount, 1500u);
    // The resident names come first and take 1500 places, so 500 of the 600 nonresident names fit
    // and N499 is the last.
    EXPECT_EQ(s.Image.NonresidentNameCount, 500u);
    EXPECT_EQ(s.Image.ExportNames[1999], "N499");
    const std::vector<std::string> lines = test::HeaderLines(s);
    EXPECT_EQ(CountStartingWith(lines, " Addr:"), 2000u); // the unnamed ordinals 3..6 find no room
    // Ten more header lines follow the last export row, hence the 11 from the end.
    EXPECT_EQ(lines.at(lines.size() - 11), " Addr:0000.0000 Ord:0002d Type:00h Name: N499 ");
}

TEST(NeDamage, NamesAreCutToTheirSlots) {
    NeImage image = SampleNe();
    // All three are longer than the 79 characters that a name slot keeps.
    const std::string longName(200, 'A'), longest(255, 'B'), longModule(120, 'M');
    image.Modules[1] = longModule;
    image.ResidentNames = {{"SAMPLE", 0}, {longName, 1}, {"@Add$qii", 4}};
    image.NonresidentNames = {{longest, 0}, {"@" + longName, 5}};
    // Both modes run on the same image, since cutting must work the same way whether names are
    // demangled or not.
    for (bool demangle : {true, false}) {
        TempDir dir;
        ScriptedHost host;
        // Opened and analysed by hand because DemangleNames has to be set in the request.
        test::LoadResult r;
        r.Opened = OpenInputFile(r.State->Input, test::WriteNe(dir, BuildNe(image)));
        LoadRequest request = LoadFrom(dir.Path().string());
        request.DemangleNames = demangle;
        ASSERT_TRUE(r.Opened && AnalyseFile(*r.State, host, request));
        DisassemblyState& s = *r.State;
        EXPECT_EQ(s.Image.ImportTable[1].Name, longModule.substr(0, 79));
        EXPECT_EQ(s.Image.ImportTable[2].Name,
                  "MYLIB"); // the names after a long one are where they belong
        // Three resident names, two nonresident ones, and ordinal 6, which has no name and is
        // added as an internal function.
        ASSERT_EQ(s.Image.ExportCount, 6u);
        EXPECT_EQ(s.Image.ExportNames[1], longName.substr(0, 79));
        EXPECT_EQ(s.Image.ExportNames[2], demangle ? "Add(int,int)" : "@Add$qii");
        EXPECT_EQ(s.Image.ExportNames[3], longest.substr(0, 79));
        // One character longer than the plain long name because of the @ in front, and cut to the
        // same length.
        EXPECT_EQ(s.Image.ExportNames[4].size(), 79u);
        EXPECT_EQ(s.Image.ExportOrdinals[4], 5); // the ordinal after a long name is read in its place
        const std::vector<std::string> lines = test::HeaderLines(s);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "   Import Module 002: " + longModule.substr(0, 79)),
                  lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            " Addr:0001.0000 Ord:0001d Type:01h Name: " + longName.substr(0, 79) + " {Exported}"),
                  lines.end());
    }
}

TEST(NeDamage, NonresidentNamesBeyondTheFirst64KbAreRead) {
    NeImage image = SampleNe();
    // Pushes the table past 0x10000, where a 16-bit file offset no longer reaches.
    image.NonresidentPadding = 70000;
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, image);
    ASSERT_TRUE(r.Loaded);
    // Confirms that the padding really did that; otherwise the test would pass without testing
    // anything.
    ASSERT_GT(LayOutNe(image).NonresidentNames, 0x10000u);
    EXPECT_EQ(r.State->Image.NonresidentNameCount, 2u);
    // Exports 0 to 2 are the resident names, so 4 is the second nonresident one.
    EXPECT_EQ(r.State->Image.ExportNames[4], "HELPERPROC");
}

// A table offset of 0 points at the NE header (resident names) or the MZ header (nonresident
// names): such a file has no table there, rather than names made of header bytes.
TEST(NeDamage, NameTablesAtOffsetZeroAreAbsent) {
    struct Case {
        std::size_t Field, Width;
        std::uint32_t Resident, Nonresident;
    };
    // The resident table has a 2-byte offset at 0x26 and the nonresident table a 4-byte one at
    // 0x2C. Only one is cleared per case, and the other table must still give its full count.
    const Case cases[] = {{0x26, 2, 0, 2}, {0x2C, 4, 3, 0}};
    for (const Case& c : cases) {
        NeImage image = SampleNe();
        NeBytes bytes = BuildNe(image);
        std::fill_n(bytes.begin() + LayOutNe(image).Header + c.Field, c.Width, 0);
        TempDir dir;
        ScriptedHost host;
        test::LoadResult r = test::LoadFile(test::WriteNe(dir, bytes), host);
        ASSERT_TRUE(r.Loaded) << c.Field;
        EXPECT_EQ(r.State->Image.ResidentNameCount, c.Resident) << c.Field;
        EXPECT_EQ(r.State->Image.NonresidentNameCount, c.Nonresident) << c.Field;
    }
}

// Tables that run past the end of the file end there; what was read stays.
TEST(NeDamage, TablesCutByTheEndOfTheFile) {
    NeImage image = SampleNe();
    const fixtures::NeLayout layout = LayOutNe(image);
    struct Case {
        const char* Name;
        std::size_t Field;
        NeBytes Tail;
    };
    // In the first tail, 05 FF is the count and type of the bundle. Then 01, CD 3F, 02 and 34 12
    // are flags, the INT 3F bytes, segment 2 and offset 0x1234, and the second entry stops after
    // three bytes. In the second tail the last name claims 0x10 characters but only two follow.
    const Case cases[] = {
        // a movable bundle of 5 entries of which one and a half are in the file
        {"entry table", 0x04, {0x05, 0xFF, 0x01, 0xCD, 0x3F, 0x02, 0x34, 0x12, 0x00, 0xCD, 0x3F}},
        // "ABC" with ordinal 1, then an entry whose name runs past the end
        {"nonresident names", 0x2C, {0x03, 'A', 'B', 'C', 0x01, 0x00, 0x10, 'X', 'Y'}},
        // two of the three references, the first naming a module past the end
        {"module references", 0x28, {0xF0, 0xFF, 0x08, 0x00}},
    };
    for (const Case& c : cases) {
        NeBytes bytes = BuildNe(image);
        // The tail goes to the very end of the file and the header field is turned to it, so the
        // end of the file is what cuts the table.
        const std::size_t tail = bytes.size();
        bytes.insert(bytes.end(), c.Tail.begin(), c.Tail.end());
        // The nonresident table is given by a 32-bit file offset, written here in two halves; the
        // other two offsets count from the NE header.
        if (c.Field == 0x2C) {
            test::PutU16At(bytes, layout.Header + c.Field, static_cast<std::uint16_t>(tail));
            test::PutU16At(bytes, layout.Header + c.Field + 2, static_cast<std::uint16_t>(tail >> 16));
        } else {
            test::PutU16At(bytes, layout.Header + c.Field, static_cast<std::uint16_t>(tail - layout.Header));
        }
        TempDir dir;
        ScriptedHost host;
        test::LoadResult r = test::LoadFile(test::WriteNe(dir, bytes), host);
        ASSERT_TRUE(r.Loaded) << c.Name;
        DisassemblyState& s = *r.State;
        if (c.Field == 0x04) {
            // Slot 0 and the one complete entry; the half entry is dropped.
            EXPECT_EQ(s.Image.EntryCount, 2);
            EXPECT_EQ(s.Image.EntryType[1], 0xFF);
            EXPECT_EQ(s.Image.EntryFlags[1], 0x01);
            EXPECT_EQ(s.Image.EntrySegment[1], 2);
            EXPECT_EQ(s.Image.EntryOffset[1], 0x1234);
        } else if (c.Field == 0x2C) {
            EXPECT_EQ(s.Image.NonresidentNameCount, 1u);
            // The three resident names come before it.
            EXPECT_EQ(s.Image.ExportNames[3], "ABC");
            EXPECT_EQ(s.Image.ExportOrdinals[3], 1);
        } else {
            // Two references were readable out of three. The one with the impossible name offset
            // keeps its place with an empty name, so the module after it keeps its number.
            ASSERT_EQ(s.Image.ImportModuleCount, 2u);
            EXPECT_EQ(s.Image.ImportTable[0].Name, "");
            EXPECT_EQ(s.Image.ImportTable[1].Name, "USER");
        }
    }
}

// Segment data lies within the file: offsets past its end are taken as the end and lengths as
// what the file holds, so the sizes the load allocates from stay within the file's.
TEST(NeDamage, SegmentsAreCutToTheFile) {
    NeImage image = SampleNe();
    image.Segments[1].SectorOffset = 0xFFFF; // 0xFFFF0, past the end
    image.Segments[2].Length = 0x8000;       // runs past the end
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, image);
    ASSERT_TRUE(r.Loaded);
    DisassemblyState& s = *r.State;
    const std::uint32_t size = static_cast<std::uint32_t>(s.Input.InputFileSize);
    // An offset past the end becomes the file size, and no bytes are left for the segment.
    EXPECT_EQ(s.Image.ObjectTable[1].RawOffset, size);
    EXPECT_EQ(s.Image.ObjectTable[1].RawSize, 0u);
    // The data segment starts at sector 0x24, which is 0x240, and gets what the file holds from
    // there on.
    EXPECT_EQ(s.Image.ObjectTable[2].RawSize, size - 0x240);
    // Only the first code segment still has bytes, so the 0x1C of the second are missing from the
    // sum.
    EXPECT_EQ(s.Image.CodeSize, 0x40u);
    EXPECT_EQ(s.Image.RawImageSize, size - 0x160 + 0xFFFF); // the highest segment has no bytes left
    const std::vector<std::string> lines = test::HeaderLines(s);
    char line[128];
    std::snprintf(line, sizeof line, "    CSEG002  File Offset: %08X  Size:001C  Flags:0x0110 -> CODE, MOVEABLE", size);
    EXPECT_EQ(lines.at(7), line); // the record's length as the file gives it
    EXPECT_EQ(lines.at(8), "    DSEG003  File Offset: 00000240  Size:8000  Flags:0x0011 -> DATA, MOVEABLE");
}

TEST(NeDamage, AlignmentShiftUsesItsLowFiveBits) {
    struct Case {
        std::uint16_t Shift;
        std::uint32_t Offset; // of CSEG002, sector 0x21
    };
    // Only the shift's low five bits count: 0x24 acts as 4 and gives 0x21 << 4 = 0x210, and 0x20
    // acts as 0 and gives 0x21. A shift by 31 goes beyond 32 bits; the largest 32-bit value stands
    // for it here and is cut to the file size below.
    const Case cases[] = {{0x0024, 0x210}, {0x0020, 0x21}, {0x001F, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        NeImage image = SampleNe();
        NeBytes bytes = BuildNe(image);
        test::PutU16At(bytes, LayOutNe(image).Header + 0x32, c.Shift);
        TempDir dir;
        ScriptedHost host;
        test::LoadResult r = test::LoadFile(test::WriteNe(dir, bytes), host);
        ASSERT_TRUE(r.Loaded) << c.Shift;
        // Offsets are limited to the file, so the expectation is limited in the same way.
        const std::uint32_t expected = std::min<std::uint64_t>(c.Offset, r.State->Input.InputFileSize);
        EXPECT_EQ(r.State->Image.ObjectTable[1].RawOffset, expected) << c.Shift;
    }
}

// RawImageSize reaches from the lowest segment to the end of the first segment with the highest
// sector offset.
TEST(NeDamage, RawImageSizeTakesTheFirstHighestSegment) {
    struct Case {
        std::uint16_t Sectors[3];
        std::uint32_t CodeFileOffset, RawImageSize;
    };
    // Segment lengths 0x40, 0x1C, 0x30 at sectors 0x16, 0x21, 0x24 in the sample.
    const Case cases[] = {
        {{0x24, 0x21, 0x16}, 0x160, 0x240 - 0x160 + 0x40 + 0xFFFF}, // the first is highest
        {{0x16, 0x24, 0x24}, 0x160, 0x240 - 0x160 + 0x1C + 0xFFFF}, // the first of two highest
        {{0x21, 0x16, 0x24}, 0x160, 0x240 - 0x160 + 0x30 + 0xFFFF},
    };
    for (const Case& c : cases) {
        NeImage image = SampleNe();
        // Gives the three segments different lengths, so the result shows which one was taken.
        image.Segments[2].Length = 0x30;
        for (int i = 0; i < 3; ++i)
            image.Segments[i].SectorOffset = c.Sectors[i];
        TempDir dir;
        ScriptedHost host;
        test::LoadResult r = test::LoadNe(dir, host, image);
        ASSERT_TRUE(r.Loaded);
        // The lowest sector, 0x16, sets the start of the region wherever it stands in the table.
        EXPECT_EQ(r.State->Image.CodeFileOffset, c.CodeFileOffset) << c.Sectors[0];
        EXPECT_EQ(r.State->Image.RawImageSize, c.RawImageSize) << c.Sectors[0];
    }
}

} // namespace
} // namespace zorbix
