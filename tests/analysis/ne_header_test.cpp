// Loading NE files: the tables read from the file and the listing header written from them.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/detect.h"
#include "analysis/ne_reader.h"
#include "analysis/ne_test_support.h"

namespace zorbix {
namespace {

using fixtures::NeBundle;
using fixtures::NeImage;
using fixtures::SampleNe;
using test::ScriptedHost;
using test::TempDir;

// Compares the whole header in one vector, so a missing blank line or a changed order fails as
// surely as a wrong value. The individual table fields behind these lines are checked by the next
// test.
TEST(NeLoad, WritesTheHeaderOfTheSampleLineForLine) {
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, SampleNe());
    // A failed load would leave no header worth comparing, so the test stops here and prints the
    // messages the host received, which tell why the load failed.
    ASSERT_TRUE(r.Loaded) << testing::PrintToString(host.MessageLines());
    DisassemblyState& s = *r.State;
    // Names are listed by ordinal, not in reading order: the description, with ordinal 0, comes
    // right after the module name, although the export table holds it fourth. The count of 0005
    // covers the named lines; FUNC001, a made-up name for unnamed entry 6, stands in its own
    // section and is not counted.
    const std::vector<std::string> expected = {
        "Disassembly of File: sample.exe",
        "",
        "",
        "+++++++++++++++++++ SEGMENT INFO ++++++++++++++++++++++++",
        "Number of Code/Data Segments = 03",
        "",
        "    CSEG001  File Offset: 00000160  Size:0040  Flags:0x0100 -> CODE, FIXED",
        "    CSEG002  File Offset: 00000210  Size:001C  Flags:0x0110 -> CODE, MOVEABLE",
        "    DSEG003  File Offset: 00000240  Size:0040  Flags:0x0011 -> DATA, MOVEABLE",
        "",
        "",
        "+++++++++++++++++++ IMPORTED FUNCTIONS ++++++++++++++++++",
        "Number of Imported Modules =    3 (decimal)",
        "",
        "   Import Module 001: KERNEL",
        "   Import Module 002: USER",
        "   Import Module 003: MYLIB",
        "",
        "+++++++++++++++++++ ENTRY TABLE FUNCTIONS ++++++++++++++++++",
        "Number of Entry Table Functions = 0005 (decimal)",
        "",
        "",
        " Addr:0001.0000 Ord:0000d Type:00h Name: SAMPLE ",
        " Addr:0001.0000 Ord:0000d Type:00h Name: Sample NE image ",
        " Addr:0001.0000 Ord:0001d Type:01h Name: STARTPROC {Exported}",
        " Addr:0002.0000 Ord:0004d Type:FFh Name: ADDPROC {Exported}",
        " Addr:0002.0010 Ord:0005d Type:FFh Name: HELPERPROC ",
        "",
        "",
        "++++++ INTERNAL FUNCTIONS ++++++++++++++++++",
        "",
        " Addr:0002.0018 Ord:0006d Type:FFh Name: FUNC001 ",
        "",
        "",
        "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++",
        "Program Entry Point = 0001:0000",
        "",
        "",
    };
    EXPECT_EQ(test::HeaderLines(s), expected);
    // CodeListingLine is the zero-based index of the code listing banner. HeaderLines cuts the
    // listing at that index plus 4, so the 38 expected lines end with the banner, the entry point
    // line and two blanks.
    EXPECT_EQ(s.Listing.CodeListingLine, 34u);
    EXPECT_TRUE(host.Messages.empty());
}

TEST(NeLoad, FillsTheTablesTheWalkWorksFrom) {
    TempDir dir;
    ScriptedHost host;
    // Headers only: the tables as the analysis leaves them, before the walk adds the imports.
    test::LoadResult r = test::LoadNe(dir, host, SampleNe(), LoadMode::HeadersOnly);
    ASSERT_TRUE(r.Loaded);
    DisassemblyState& s = *r.State;
    EXPECT_TRUE(s.Image.IsNE);
    EXPECT_FALSE(s.Image.IsSingleObject);
    EXPECT_FALSE(s.Image.Is16BitBinary);

    ASSERT_EQ(s.Image.ObjectCount, 3);
    EXPECT_EQ(s.Image.NeSegmentCount, 3);
    EXPECT_EQ(NeAlignmentShift(s.Image), 4u);
    const struct {
        const char* Name;
        std::uint32_t Offset, Size, Flags;
    } objects[] = {{"CSEG001", 0x160, 0x40, 0x100}, {"CSEG002", 0x210, 0x1C, 0x110}, {"DSEG003", 0x240, 0x40, 0x11}};
    for (int i = 0; i < 3; ++i) {
        const ObjectEntry& o = s.Image.ObjectTable[i];
        EXPECT_EQ(o.Name, objects[i].Name);
        EXPECT_EQ(o.RawOffset, objects[i].Offset) << i;
        EXPECT_EQ(o.RawSize, objects[i].Size) << i;
        EXPECT_EQ(o.Flags, objects[i].Flags) << i;
        EXPECT_EQ(s.Image.SegmentTable[i].SectorOffset, objects[i].Offset >> 4) << i;
        EXPECT_EQ(s.Image.SegmentTable[i].Length, objects[i].Size) << i;
        EXPECT_EQ(s.Image.SegmentTable[i].MinimumAllocation, objects[i].Size) << i;
    }
    EXPECT_EQ(s.Image.CodeObjectName, "Segment 1");
    EXPECT_EQ(s.Image.CodeSize, 0x5Cu);
    EXPECT_EQ(s.Image.CodeFileOffset, 0x160u);
    EXPECT_EQ(s.Image.RawImageSize, 0x240u - 0x160u + 0x40u + 0xFFFFu);
    EXPECT_EQ(s.Image.CodeRva, 0u);
    EXPECT_EQ(s.Image.EntryPointAddress, 0x00010000u);
    EXPECT_EQ(s.Image.NeCodeSegmentCount, 2u);
    EXPECT_EQ(s.Image.NeDataSegmentCount, 1u);
    EXPECT_EQ(s.Image.NeLastCodeSegment, 2u);

    EXPECT_EQ(s.Image.DataSegmentCount, 1u);
    EXPECT_EQ(s.Image.DataSegmentNumbers[0], 3u);
    EXPECT_EQ(s.Image.DataSize, 0x40u);
    EXPECT_EQ(s.Image.DataFileOffset, 0x240u);
    EXPECT_EQ(s.Image.DataRva, 0u);

    ASSERT_EQ(s.Image.ImportModuleCount, 3u);
    EXPECT_EQ(s.Image.ImportTable[0].Name, "KERNEL");
    EXPECT_EQ(s.Image.ImportTable[2].Name, "MYLIB");
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(s.Image.ImportTable[m].FunctionCount, 0) << m;

    // ordinal: segment, offset, flags, type
    EXPECT_EQ(s.Image.EntryCount, 7);
    const struct {
        std::uint16_t Segment, Offset;
        std::uint8_t Flags, Type;
    } entries[] = {{1, 0, 0, 0},    {1, 0, 1, 1},       {0, 0, 0, 0},      {0, 0, 0, 0},
                   {2, 0, 1, 0xFF}, {2, 0x10, 0, 0xFF}, {2, 0x18, 0, 0xFF}};
    for (int o = 0; o < 7; ++o) {
        EXPECT_EQ(s.Image.EntrySegment[o], entries[o].Segment) << o;
        EXPECT_EQ(s.Image.EntryOffset[o], entries[o].Offset) << o;
        EXPECT_EQ(s.Image.EntryFlags[o], entries[o].Flags) << o;
        EXPECT_EQ(s.Image.EntryType[o], entries[o].Type) << o;
    }

    EXPECT_TRUE(s.Image.HasExports);
    EXPECT_EQ(s.Image.ResidentNameCount, 3u);
    EXPECT_EQ(s.Image.NonresidentNameCount, 2u);
    EXPECT_EQ(s.Image.HighestExportOrdinal, 6);
    const struct {
        const char* Name;
        std::uint16_t Ordinal;
        std::uint32_t Address;
    } exports[] = {{"SAMPLE", 0, 0x10000},          {"STARTPROC", 1, 0x10000},  {"ADDPROC", 4, 0x20000},
                   {"Sample NE image", 0, 0x10000}, {"HELPERPROC", 5, 0x20010}, {"FUNC001", 6, 0x20018}};
    ASSERT_EQ(s.Image.ExportCount, 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s.Image.ExportNames[k], exports[k].Name);
        EXPECT_EQ(s.Image.ExportOrdinals[k], exports[k].Ordinal) << k;
        EXPECT_EQ(s.Image.ExportAddresses[k], exports[k].Address) << k;
    }
}

// A DLL whose names are only the module name and description: both are listed at the program
// entry, and every entry of the entry table becomes an internal function.
TEST(NeLoad, UnnamedEntriesBecomeInternalFunctions) {
    NeImage image = SampleNe();
    image.EntryCs = 2;
    image.EntryIp = 0x10;
    image.ResidentNames = {{"MYDLL", 0}};
    image.NonresidentNames = {{"My library", 0}};
    image.EntryTable = {
        NeBundle{1, 0, {{0x01, 0, 0x0000}, {0x00, 0, 0x0020}}},
        NeBundle{0, 3, {}},
        NeBundle{0xFF, 0, {{0x03, 2, 0x0018}}},
        NeBundle{0, 2, {}},
    };
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, image);
    ASSERT_TRUE(r.Loaded);
    DisassemblyState& s = *r.State;
    const std::vector<std::string> lines = test::HeaderLines(s);
    EXPECT_EQ(test::LinesBetween(lines, "+++++++++++++++++++ ENTRY TABLE FUNCTIONS ++++++++++++++++++",
                                 "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++"),
              (std::vector<std::string>{
                  "Number of Entry Table Functions = 0002 (decimal)",
                  "",
                  "",
                  " Addr:0002.0010 Ord:0000d Type:00h Name: MYDLL ",
                  " Addr:0002.0010 Ord:0000d Type:00h Name: My library ",
                  "",
                  "",
                  "++++++ INTERNAL FUNCTIONS ++++++++++++++++++",
                  "",
                  " Addr:0001.0000 Ord:0001d Type:01h Name: FUNC001 {Exported}",
                  " Addr:0001.0020 Ord:0002d Type:01h Name: FUNC002 ",
                  " Addr:0000.0000 Ord:0003d Type:00h Name: FUNC003 ",
                  " Addr:0000.0000 Ord:0004d Type:00h Name: FUNC004 ",
                  " Addr:0000.0000 Ord:0005d Type:00h Name: FUNC005 ",
                  " Addr:0002.0018 Ord:0006d Type:FFh Name: FUNC006 {Exported}",
                  " Addr:0000.0000 Ord:0007d Type:00h Name: FUNC007 ",
                  " Addr:0000.0000 Ord:0008d Type:00h Name: FUNC008 ",
                  "",
                  "",
              }));
    EXPECT_EQ(lines.at(lines.size() - 3), "Program Entry Point = 0002:0010");
    EXPECT_EQ(s.Image.ExportCount, 10u);
    EXPECT_EQ(s.Image.HighestExportOrdinal, 8);
    EXPECT_EQ(s.Image.ExportNames[9], "FUNC008");
    EXPECT_EQ(s.Image.ExportOrdinals[9], 8);
    EXPECT_EQ(s.Image.ExportAddresses[7], 0x20018u);
    EXPECT_EQ(s.Image.ExportAddresses[6], 0u);
    EXPECT_EQ(s.Image.ExportAddresses[0], 0x20010u);
}

// Unnamed entries at or below the highest named ordinal are neither listed nor exported.
TEST(NeLoad, UnnamedEntriesBelowTheHighestNameAreLeftOut) {
    NeImage image = SampleNe();
    image.NonresidentNames.push_back({"LASTNAMED", 6});
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, image);
    ASSERT_TRUE(r.Loaded);
    DisassemblyState& s = *r.State;
    const std::vector<std::string> lines = test::HeaderLines(s);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "++++++ INTERNAL FUNCTIONS ++++++++++++++++++"), 0);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with(" Addr:"); }),
              6);
    EXPECT_EQ(lines.at(lines.size() - 9), " Addr:0002.0018 Ord:0006d Type:FFh Name: LASTNAMED ");
    EXPECT_EQ(s.Image.ExportCount, 6u);
    EXPECT_EQ(s.Image.HighestExportOrdinal, 6);
}

TEST(NeLoad, EntryPointLine) {
    struct Case {
        std::uint16_t Cs, Ip;
        const char* Line;
    };
    const Case cases[] = {
        {1, 0x0000, "Program Entry Point = 0001:0000"},
        {2, 0x0A1F, "Program Entry Point = 0002:0A1F"},
        {0, 0x0010, "Program Entry Point Not Available"},
    };
    for (const Case& c : cases) {
        NeImage image = SampleNe();
        image.EntryCs = c.Cs;
        image.EntryIp = c.Ip;
        TempDir dir;
        ScriptedHost host;
        test::LoadResult r = test::LoadNe(dir, host, image);
        ASSERT_TRUE(r.Loaded) << c.Line;
        DisassemblyState& s = *r.State;
        EXPECT_EQ(test::ListingLines(s.Listing).at(s.Listing.CodeListingLine + 1), c.Line);
        EXPECT_EQ(s.Image.EntrySegment[0], c.Cs) << c.Line;
        EXPECT_EQ(s.Image.EntryOffset[0], c.Ip) << c.Line;
        EXPECT_EQ(s.Image.ExportAddresses[0], (std::uint32_t{c.Cs} << 16) | c.Ip) << c.Line; // SAMPLE has ordinal 0
    }
}

TEST(NeLoad, ImportedModuleLines) {
    struct Case {
        std::size_t Modules;
        std::vector<std::string> Lines;
    };
    std::vector<std::string> many;
    for (int m = 1; m <= 25; ++m)
        many.push_back("   Import Module " + std::string(m < 10 ? "00" : "0") + std::to_string(m) + ": M" +
                       std::to_string(m));
    many.insert(many.begin(), {"Number of Imported Modules =   25 (decimal)", ""});
    many.push_back("");
    const Case cases[] = {
        {0, {"Number of Imported Modules =    0 (decimal)", "", ""}},
        {27, many},
    };
    for (const Case& c : cases) {
        NeImage image = SampleNe();
        image.Modules.clear();
        for (std::size_t m = 1; m <= c.Modules; ++m)
            image.Modules.push_back("M" + std::to_string(m));
        TempDir dir;
        ScriptedHost host;
        test::LoadResult r = test::LoadNe(dir, host, image);
        ASSERT_TRUE(r.Loaded) << c.Modules;
        EXPECT_EQ(test::LinesBetween(test::HeaderLines(*r.State),
                                     "+++++++++++++++++++ IMPORTED FUNCTIONS ++++++++++++++++++",
                                     "+++++++++++++++++++ ENTRY TABLE FUNCTIONS ++++++++++++++++++"),
                  c.Lines);
        EXPECT_EQ(r.State->Image.ImportModuleCount, std::min<std::size_t>(c.Modules, 25));
    }
}

TEST(NeLoad, SegmentNamesFollowTheirKind) {
    NeImage image = SampleNe();
    std::swap(image.Segments[0], image.Segments[2]); // the data segment first
    image.Segments.push_back(image.Segments[0]);     // and a second one last
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, image);
    ASSERT_TRUE(r.Loaded);
    DisassemblyState& s = *r.State;
    ASSERT_EQ(s.Image.ObjectCount, 4);
    EXPECT_EQ(s.Image.ObjectTable[0].Name, "DSEG001");
    EXPECT_EQ(s.Image.ObjectTable[1].Name, "CSEG002");
    EXPECT_EQ(s.Image.ObjectTable[2].Name, "CSEG003");
    EXPECT_EQ(s.Image.ObjectTable[3].Name, "DSEG004");
    EXPECT_EQ(s.Image.NeLastCodeSegment, 3u);
    EXPECT_EQ(s.Image.DataSegmentCount, 2u);
    EXPECT_EQ(s.Image.DataSegmentNumbers[0], 1u);
    EXPECT_EQ(s.Image.DataSegmentNumbers[1], 4u);
    EXPECT_EQ(s.Image.DataFileOffset, s.Image.ObjectTable[3].RawOffset);
    EXPECT_EQ(s.Image.CodeFileOffset, s.Image.ObjectTable[0].RawOffset); // the lowest segment, data or not
}

TEST(NeLoad, WithoutDataSegmentsTheDataObjectIsEmpty) {
    NeImage image = SampleNe();
    // Removes DSEG003, the sample's one data segment, and leaves the two code segments.
    image.Segments.pop_back();
    TempDir dir;
    ScriptedHost host;
    test::LoadResult r = test::LoadNe(dir, host, image);
    ASSERT_TRUE(r.Loaded);
    EXPECT_EQ(r.State->Image.DataSegmentCount, 0u);
    EXPECT_EQ(r.State->Image.DataSize, 0u);
    EXPECT_EQ(r.State->Image.DataFileOffset, 0u);
}

// The readers complete the export table themselves: a project load, which writes no lines,
// finds it as complete as a full load does.
TEST(NeLoad, ReadersCompleteTheExportTableWithoutTheHeader) {
    TempDir dir;
    // Calls the readers directly on bare tables, with no host and no listing, so whatever the
    // export table holds at the end cannot come from the header writer.
    InputData in;
    ImageTables image;
    // The three export arrays run in parallel, one index per export, and get their full capacity
    // before the readers run.
    image.ExportNames.assign(MaxExports, std::string());
    image.ExportAddresses.assign(MaxExports, 0);
    image.ExportOrdinals.assign(MaxExports, 0);
    // BuildNe needs no qualifier: its argument's type belongs to the fixtures namespace, so
    // argument-dependent lookup finds it.
    ASSERT_TRUE(OpenInputFile(in, test::WriteNe(dir, BuildNe(SampleNe()))));
    ASSERT_TRUE(in.FileBuffer.Reset(DetectionBufferSize));
    // The size is kept apart from the buffer and must be set to match it before DetectFormat is
    // called.
    in.FileBufferSize = DetectionBufferSize;
    FileFormat format;
    ASSERT_EQ(DetectFormat(in, image, format), ReadFailure::None);
    ASSERT_EQ(format, FileFormat::Ne);
    // The order matters: the tables are read first, then the objects are built, and the names come
    // last, as their addresses are taken from the entry table.
    ASSERT_EQ(ReadNeTables(in, image), ReadFailure::None);
    BuildNeObjects(in, image);
    ReadNeNames(in, image);
    // Five names from the file plus FUNC001, which ReadNeNames has already added at index 5 for
    // the unnamed entry 6.
    ASSERT_EQ(image.ExportCount, 6u);
    EXPECT_EQ(image.ExportNames[5], "FUNC001");
    EXPECT_EQ(image.ExportAddresses[5], 0x20018u);
    EXPECT_EQ(image.ExportAddresses[4], 0x20010u);
    EXPECT_EQ(image.HighestExportOrdinal, 6);
    EXPECT_EQ(image.NeLastCodeSegment, 2u);
    EXPECT_EQ(image.NeCodeSegmentCount, 2u);
    EXPECT_EQ(image.NeDataSegmentCount, 1u);
}

} // namespace
} // namespace zorbix
