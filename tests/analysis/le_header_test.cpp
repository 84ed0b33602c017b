// LE files: the header and object table as read, the code region, and the listing header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "analysis/le_reader.h"
#include "analysis/le_test_support.h"

namespace zorbix {
namespace {

using fixtures::BuildLe;
using fixtures::DriverWithThreeObjects;
using fixtures::LeImage;
using fixtures::LeObject;
using test::IndexOf;
using test::LoadedLe;

// Builds linear executables in memory, loads them, and compares the listing header and the image
// fields behind it with exact expectations. Most tests change one part of a built image and load
// it through LoadedLe, which writes the file, runs the load and keeps the folder, host and state
// together. The code region test and the working file test drive the load step by step instead,
// because one needs a prepared state and the other its own request. Lines are found by whole text
// or by fixed position, so wording and order both count. Flag puts in front the 34 blanks that
// object flag lines carry.
std::string Flag(const char* text) { return std::string(34, ' ') + text; }

// The lines from first up to (not including) the first line equal to end.
std::vector<std::string> Between(const std::vector<std::string>& lines, std::size_t first, const std::string& end) {
    // When end does not occur, the range runs to the last line; when lines[first] already equals
    // end, the result is empty.
    std::size_t last = first;
    while (last < lines.size() && lines[last] != end)
        ++last;
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, last)),
                                    lines.begin() + static_cast<std::ptrdiff_t>(last));
}

// Compares the header as one block, so a missing, extra or moved line fails the test even where
// the tests below would still find their own lines.
TEST(LeHeader, DriverListsEveryHeaderLineAndObject) {
    LoadedLe le(DriverWithThreeObjects());
    ASSERT_TRUE(le.Result.Loaded);
    // A good load has nothing to tell the user, so a single message here is a failure.
    EXPECT_TRUE(le.Host.Messages.empty());
    // The flag words can be checked by hand against the lines. Module flags 0003A234 are 0x4,
    // 0x10, 0x20, 0x200, 0x2000 and the type 0x38000, which gives six lines. Object flags 00002045
    // are 0x1, 0x4, 0x40 and 0x2000, which gives four. The page table indexes 1, 3 and 8 follow
    // from the page counts 2, 5 and 1, which add up to the 8 module pages.
    const std::vector<std::string> expected = {
        "Disassembly of Linear Executable (LE) File: driver.vxd",
        "",
        "Operating System Type = 0004 {Windows 386}",
        "CPU Type = 0002 {80386 or upwardly compatible CPU is required to execute this module.}",
        "",
        "Module Flags = 0003A234",
        "          * Pre-Process Library Initialization Set",
        "          * Internal fixups for the module have been applied.",
        "          * External fixups for the module have been applied.",
        "          * Compatible with PM windowing.",
        "          * Module is not loadable.",
        "          * Protected Memory Virtual Device Driver module.",
        "",
        "Number of Module Pages = 00000008",
        "Page Size = 00001000",
        "Page Offset Shift = 00000A0C",
        "",
        "Number of Objects = 00000003, Object Table Offset = 00000144",
        "",
        "Object01 Table Name: LCOD",
        "                   Page Table Index = 1",
        "                   Virtual Size = 00001A00 hex",
        "                   Relocation Base Address = 00000000 hex",
        "                   Number of Page Table Entries = 00000002",
        "                   Object Flags = 00002045",
        Flag("* Readable Object"),
        Flag("* Executable Object"),
        Flag("* Object has Preload Pages"),
        Flag("* Big/Default Bit is Set"),
        "",
        "Object02 Table Name: LDAT",
        "                   Page Table Index = 3",
        "                   Virtual Size = 00005000 hex",
        "                   Relocation Base Address = 00010000 hex",
        "                   Number of Page Table Entries = 00000005",
        "                   Object Flags = 000081BA",
        Flag("* Writeable Object"),
        Flag("* Resource Object"),
        Flag("* Discardable Object"),
        Flag("* Object is Shared"),
        Flag("* Object has Invalid Pages"),
        Flag("* Object has Zero Filled Pages"),
        Flag("* Object I/O Priveledge Level"),
        Flag("* Big/Default Bit is Not Set"),
        "",
        "Object03 Table Name:  n/a",
        "                   Page Table Index = 8",
        "                   Virtual Size = 00000800 hex",
        "                   Relocation Base Address = 00020000 hex",
        "                   Number of Page Table Entries = 00000001",
        "                   Object Flags = 00006305",
        Flag("* Readable Object"),
        Flag("* Executable Object"),
        Flag("* Object is Resident and Contiguous"),
        Flag("* Object is Conforming for Code"),
        Flag("* Big/Default Bit is Set"),
        "",
        // Table offsets kept relative to the new header (at 0x80) are shown as file offsets;
        // the data pages and iterated pages offsets as stored.
        "Object Page Table Offset = 0000018C",
        "Data Pages Offset = 00000200",
        "Import Module Table Offset = 000001C3",
        "Import Process Table Offset = 000001C7",
        "Object Iterated Pages Offset = 00001234",
        "# Resource Table Entries = 00000001, Resource Table Offset = 000001AC",
        "Resident Name Table Offset = 000001BA",
        "",
        "",
        "",
        "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++",
        "//********************** Start of Code in Object Linear Executable **************",
        "Program Entry Point Not Available",
        "",
        "",
    };
    std::vector<std::string> lines = le.Lines();
    // Needed before the resize: a listing that is too short would be filled up with empty strings,
    // and since expected ends in blank lines, a header missing those would still compare equal.
    ASSERT_GE(lines.size(), expected.size());
    // The code follows the header in the listing, so only as many lines as expected are kept.
    lines.resize(expected.size());
    EXPECT_EQ(lines, expected);
    // CodeListingLine is a zero-based line index and points at the banner itself, not at the line
    // after it.
    EXPECT_EQ(le.State().Listing.CodeListingLine,
              IndexOf(expected, "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++"));
}

// Loads by hand rather than through LoadedLe, because the state has to be altered before the load
// and no walk may follow it.
TEST(LeHeader, DriverRegionCoversTheDataPagesOfAllObjects) {
    test::TempDir dir;
    const std::string path = dir.Write("driver.vxd", BuildLe(DriverWithThreeObjects()));
    test::ScriptedHost host;
    DisassemblyState s;
    // Starting from true makes the check below meaningful: in a fresh state the flags could be
    // false without the load having reset them.
    s.Walk.LeObjectBannerDone.fill(true); // as a previous walk leaves them
    ASSERT_TRUE(OpenInputFile(s.Input, path));
    ASSERT_TRUE(test::LoadOpened(s, host, LoadMode::HeadersOnly)); // no walk, which would set the banner flags again

    EXPECT_TRUE(s.Image.IsLE);
    EXPECT_TRUE(s.Image.IsSingleObject);
    EXPECT_EQ(s.Image.LeObjectCount, 3u);
    // The region starts at the data pages offset that the header lists, 00000200.
    EXPECT_EQ(s.Image.CodeFileOffset, 0x200u);
    // Whole pages count, not virtual sizes: 8 pages of 0x1000 bytes give 0x8000, while the virtual
    // sizes 0x1A00, 0x5000 and 0x800 would give only 0x7200.
    EXPECT_EQ(s.Image.CodeSize, 0x8000u);
    EXPECT_EQ(s.Image.RawImageSize, 0x8000u);
    // Code addresses count from the start of the region, while DataRva is the region's file
    // offset.
    EXPECT_EQ(s.Image.CodeRva, 0u);
    EXPECT_EQ(s.Image.DataRva, 0x200u);
    EXPECT_EQ(s.Image.CodeObjectName, "Linear Executable");
    // The three objects appear as one entry in ObjectTable that spans all their pages;
    // LeObjectCount and LeObjectDataOffset keep the division into real objects.
    EXPECT_EQ(s.Image.ObjectCount, 1);
    EXPECT_EQ(s.Image.ObjectTable[0].RawOffset, 0x200u);
    EXPECT_EQ(s.Image.ObjectTable[0].RawSize, 0x8000u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.Image.LeObjectDataOffset[i], fixtures::DriverObjectStarts[i]) << i;
        EXPECT_FALSE(s.Walk.LeObjectBannerDone[i]) << i;
    }
    EXPECT_EQ(LeObjectName(s.Image, 0), "LCOD");
    // The leading blank belongs to the placeholder, which is why the listing shows two blanks
    // after "Table Name:" for an object without a name.
    EXPECT_EQ(LeObjectName(s.Image, 2), " n/a");
    // This state was filled by hand, so it is also released by hand, while dir still exists.
    ReleaseAll(s);
}

TEST(LeHeader, OperatingSystemAndCpuNames) {
    struct Case {
        std::uint16_t Os, Cpu;
        const char* OsLine;
        const char* CpuLine;
    };
    // Values on both sides of the named ones, and the largest 16-bit value, must give Unknown. The
    // number is still printed as four hex digits, so a CPU type of 0x20 shows as 0020.
    const Case cases[] = {
        {1, 1, "Operating System Type = 0001 {OS/2}",
         "CPU Type = 0001 {80286 or upwardly compatible CPU is required to execute this module.}"},
        {2, 3, "Operating System Type = 0002 {Windows}",
         "CPU Type = 0003 {80486 or upwardly compatible CPU is required to execute this module.}"},
        {3, 0, "Operating System Type = 0003 {DOS 4.x}", "CPU Type = 0000 {Unknown}"},
        {0, 4, "Operating System Type = 0000 {Unknown}", "CPU Type = 0004 {Unknown}"},
        {5, 0x20, "Operating System Type = 0005 {Unknown}", "CPU Type = 0020 {Unknown}"},
        {0xFFFF, 0xFFFF, "Operating System Type = FFFF {Unknown}", "CPU Type = FFFF {Unknown}"},
    };
    for (const Case& c : cases) {
        // A new image each round keeps a changed field from carrying over into the next case.
        LeImage image = DriverWithThreeObjects();
        image.OsType = c.Os;
        image.CpuType = c.Cpu;
        LoadedLe le(image);
        ASSERT_TRUE(le.Result.Loaded);
        const std::vector<std::string> lines = le.Lines();
        ASSERT_GT(lines.size(), 3u);
        EXPECT_EQ(lines[2], c.OsLine);
        EXPECT_EQ(lines[3], c.CpuLine);
    }
}

TEST(LeHeader, ModuleFlagLinesAndModuleType) {
    struct Case {
        std::uint32_t Flags;
        std::vector<std::string> Lines; // after "Module Flags = ..." up to the blank line
    };
    const std::string program = "          * Program module.";
    // The module type is the value of the bits 0x38000 taken together, and all eight values are
    // covered. Every case therefore ends with a type line, which is empty for the three values
    // without a name. The bits 0x300 also form one value: 1, 2 and 3 each have their own line and
    // 0 has none. With all bits set, the bits that have no text add no line.
    const Case cases[] = {
        {0x00000000, {program}},
        {0x00008000, {"          * Library module."}},
        {0x00020000, {"          * Protected Memory Library module."}},
        {0x00028000, {"          * Virtual Device Driver module."}},
        {0x00038000, {"          * Protected Memory Virtual Device Driver module."}},
        {0x00010000, {""}}, // a type without a name: an empty line
        {0x00018000, {""}},
        {0x00030000, {""}},
        {0x00000100, {"          * Incompatible with PM windowing.", program}},
        {0x00000200, {"          * Compatible with PM windowing.", program}},
        {0x00000300, {"          * Uses PM windowing API.", program}},
        {0x00000004, {"          * Pre-Process Library Initialization Set", program}},
        {0x00000010, {"          * Internal fixups for the module have been applied.", program}},
        {0x00000020, {"          * External fixups for the module have been applied.", program}},
        {0x00002000, {"          * Module is not loadable.", program}},
        {0xFFFFFFFF,
         {"          * Pre-Process Library Initialization Set",
          "          * Internal fixups for the module have been applied.",
          "          * External fixups for the module have been applied.", "          * Uses PM windowing API.",
          "          * Module is not loadable.", "          * Protected Memory Virtual Device Driver module."}},
    };
    for (const Case& c : cases) {
        LeImage image = DriverWithThreeObjects();
        image.ModuleFlags = c.Flags;
        LoadedLe le(image);
        ASSERT_TRUE(le.Result.Loaded);
        const std::vector<std::string> lines = le.Lines();
        char first[64];
        std::snprintf(first, sizeof first, "Module Flags = %08X", c.Flags);
        // Title, blank, operating system, CPU and another blank come before the module flags,
        // which puts them at index 5.
        ASSERT_GT(lines.size(), 5u);
        EXPECT_EQ(lines[5], first);
        // The module block ends with a blank line before the page counts.
        const std::size_t pages = IndexOf(lines, "Number of Module Pages = 00000008");
        // IndexOf gives lines.size() for a missing line, so this also proves the line was found
        // before it is used as a bound.
        ASSERT_LT(pages, lines.size());
        // The slice starts right after the flags line and leaves out the blank line before the
        // page counts. For flags of 0 the program line is at 6, the blank at 7 and pages is 8, so
        // one line remains. For a type without a name the same slice holds its empty line.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + static_cast<std::ptrdiff_t>(pages) - 1),
                  c.Lines)
            << std::hex << c.Flags;
        EXPECT_EQ(lines[pages - 1], "");
    }
}

// Twelve objects of one page each: only the first ten are read, listed and given a region.
LeImage TwelveObjects() {
    // The first word sets every bit that has a line of its own, together with memory type 0x300,
    // to show the full order. The words after it take the bits singly or in small groups. The bits
    // 0x700 are read as one memory type, not as three flags. The eleventh word has all bits set,
    // so it would stand out if that object were listed.
    const std::uint32_t flags[12] = {0x0000E3FF, 0x00000000, 0x00000001, 0x00000006, 0x000000F8, 0x00000100,
                                     0x00000200, 0x00004400, 0x00008500, 0x00002700, 0xFFFFFFFF, 0x00000001};
    LeImage image;
    // Small pages keep the sums easy: object i, counted from 0, starts at i * 0x10 in the region.
    image.PageSize = 0x10;
    for (std::uint32_t i = 0; i < 12; ++i) {
        LeObject o;
        o.Name = "OB" + std::to_string(i + 1);
        o.Flags = flags[i];
        // Page table indexes count from 1, and with one page per object they equal the object
        // number.
        o.PageTableIndex = i + 1;
        o.Data = fixtures::Bytes(0x10, 0x90);
        image.Objects.push_back(o);
    }
    return image;
}

TEST(LeHeader, ObjectFlagLinesInOrderAndOnlyTenObjects) {
    // One list per object in table order. The Big/Default line comes last and is written whether
    // the bit is set or not, so even flags of 0 give one line.
    const std::vector<std::vector<std::string>> expected = {
        {Flag("* Readable Object"), Flag("* Writeable Object"), Flag("* Executable Object"), Flag("* Resource Object"),
         Flag("* Discardable Object"), Flag("* Object is Shared"), Flag("* Object has Preload Pages"),
         Flag("* Object has Invalid Pages"), Flag("* Object is Resident and Contiguous"),
         Flag("* Object is Conforming for Code"), Flag("* Object I/O Priveledge Level"),
         Flag("* Big/Default Bit is Set")},
        {Flag("* Big/Default Bit is Not Set")},
        {Flag("* Readable Object"), Flag("* Big/Default Bit is Not Set")},
        {Flag("* Writeable Object"), Flag("* Executable Object"), Flag("* Big/Default Bit is Not Set")},
        {Flag("* Resource Object"), Flag("* Discardable Object"), Flag("* Object is Shared"),
         Flag("* Object has Preload Pages"), Flag("* Object has Invalid Pages"), Flag("* Big/Default Bit is Not Set")},
        {Flag("* Object has Zero Filled Pages"), Flag("* Big/Default Bit is Not Set")},
        {Flag("* Object is Resident"), Flag("* Big/Default Bit is Not Set")},
        {Flag("* Object is Resident and Long-Lockable"), Flag("* Object is Conforming for Code"),
         Flag("* Big/Default Bit is Not Set")},
        {Flag("* Object I/O Priveledge Level"), Flag("* Big/Default Bit is Not Set")}, // memory type 0x500: no line
        {Flag("* Big/Default Bit is Set")},                                            // memory type 0x700: no line
    };
    LoadedLe le(TwelveObjects());
    ASSERT_TRUE(le.Result.Loaded);
    const std::vector<std::string> lines = le.Lines();
    // The count is printed as the file states it, 0x0C for twelve, although only ten objects
    // follow.
    EXPECT_LT(IndexOf(lines, "Number of Objects = 0000000C, Object Table Offset = 00000144"), lines.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Object%02zu Table Name: OB%zu", i + 1, i + 1);
        const std::size_t at = IndexOf(lines, name);
        // Five detail lines stand between the name line and the first flag line, hence the 6. A
        // name that was not found gives lines.size() and fails here too, before Between is handed
        // a start past the end.
        ASSERT_LT(at + 6, lines.size()) << name;
        // The blank line after each object ends its flag lines.
        EXPECT_EQ(Between(lines, at + 6, ""), expected[i]) << name;
    }
    // An index equal to lines.size() means that the line is absent.
    EXPECT_EQ(IndexOf(lines, "Object11 Table Name: OB11"), lines.size());
    // The eleventh object's pages are not part of the region.
    DisassemblyState& s = le.State();
    EXPECT_EQ(s.Image.LeObjectCount, 10u);
    // Ten pages of 0x10 bytes give 0xA0, and the tenth object starts at 9 * 0x10 = 0x90.
    EXPECT_EQ(s.Image.CodeSize, 10 * 0x10u);
    EXPECT_EQ(s.Image.LeObjectDataOffset[9], 0x90u);
}

TEST(LeHeader, ShortNamesStopAtTheFirstZero) {
    struct Case {
        std::string Name;
        const char* Line;
    };
    // The names with a zero inside need their length given, since a string made from the bare
    // literal would end at that zero. A zero in the first place counts as having no name, whatever
    // follows it.
    const Case cases[] = {
        {"A", "Object01 Table Name: A"},
        {"ABCD", "Object01 Table Name: ABCD"},
        {std::string("AB\0D", 4), "Object01 Table Name: AB"},
        {std::string("\0XYZ", 4), "Object01 Table Name:  n/a"},
    };
    for (const Case& c : cases) {
        LeImage image;
        image.PageSize = 0x10;
        image.Objects = {LeObject{c.Name, 0x2005, 1, 1, 0, 0, {0xC3}}};
        LoadedLe le(image);
        ASSERT_TRUE(le.Result.Loaded);
        const std::vector<std::string> lines = le.Lines();
        EXPECT_LT(IndexOf(lines, c.Line), lines.size()) << c.Line;
    }
}

// Neither the folder asked for (removed under us) nor a temporary directory can take the working
// file: the load fails with the load message, as for the other formats.
TEST(LeHeader, NoWorkingFileFailsTheLoadWithItsMessage) {
    test::TempDir dir;
    const std::string path = dir.Write("driver.vxd", BuildLe(DriverWithThreeObjects()));
    // The folder has to exist while the request is made and be gone when the load tries to use it.
    const std::filesystem::path gone = dir.Path() / "gone";
    std::filesystem::create_directory(gone);
    const char* tmp = std::getenv("TMPDIR");
    // The value is copied because the pointer from getenv may no longer hold it once setenv has
    // run; later tmp only tells whether the variable was set at all.
    const std::string previous = tmp ? tmp : "";
    ::setenv("TMPDIR", (dir.Path() / "missing").c_str(), 1);
    // Must run while TMPDIR names the missing directory, so that no usable temporary folder gets
    // into the request.
    const LoadRequest request = LoadFrom(gone.string());
    std::filesystem::remove(gone);
    // Restored before the first ASSERT, since a failing one leaves the test at once and later
    // tests would run with the wrong TMPDIR. A variable that was not set is removed again, which
    // is not the same as setting it to an empty text.
    if (tmp)
        ::setenv("TMPDIR", previous.c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    test::ScriptedHost host;
    test::LoadResult r;
    ASSERT_TRUE(OpenInputFile(r.State->Input, path));
    r.Loaded = AnalyseFile(*r.State, host, request);
    // Checks the premise: the removed folder is the only candidate, so the failure below comes
    // from having nowhere to write.
    EXPECT_EQ(request.WorkingFileFolders, std::vector<std::string>{gone.string()});
    EXPECT_FALSE(r.Loaded);
    EXPECT_EQ(host.MessageLines(),
              std::vector<std::string>{"Orlenix Message: Load File Failed!\n\nCannot open files from Read Only "
                                       "Media such as CDROM or Write Protected Network Drives"});
    EXPECT_EQ(host.Beeps, 1);
    // The format was already recognised when the working file failed, yet no line was written.
    EXPECT_TRUE(r.State->Image.IsLE);
    EXPECT_EQ(r.State->Listing.LineCount, 0u);
}

} // namespace
} // namespace zorbix
