// PE headers and objects: the listing header line for line, the code objects, the section
// table found through SizeOfOptionalHeader, and damaged header counts and sizes.
#include <gtest/gtest.h>

#include "analysis/pe_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeCode;
using fixtures::PeData;
using fixtures::PeImage;
using fixtures::PeSection;

// Every line of the header is compared, blank ones included, so any change to the listing's layout
// shows here. The objects the test adds stand between .data and .reloc of the small program, which
// fixes their numbers as 3 and 4.
TEST(PeHeaderListing, HandBuiltDllLineForLine) {
    // The braces give the ordinal base, the function RVAs in ordinal order, and names that point
    // into them by index. The name "Middle" has index 2, so it belongs to RVA 0x1008 and ordinal 1
    // + 2 = 3, while index 1 has no name and is listed as "No Name Assigned".
    fixtures::PeExports exports{"image.dll", 1, {0x1000, 0x1010, 0x1008}, {{"Start", 0}, {"Middle", 2}}};
    fixtures::PeExportData e = fixtures::BuildExports(0x4000, exports);
    fixtures::PeImportData i =
        fixtures::BuildImports(0x3000, {{"KERNEL32.dll", {{"ExitProcess", 0x11A}, {"GetModuleHandleA", 0x17E}}}});
    PeImage image = test::SmallProgram({{".idata", 0x3000, PeData, i.Data}, {".edata", 0x4000, PeData, e.Data}});
    image.ImportDirectoryRva = i.DirectoryRva;
    image.ExportDirectoryRva = e.DirectoryRva;
    image.ExportDirectorySize = e.DirectorySize;
    // This pins the layout that the expected listing below relies on. Two descriptors of 20 bytes
    // and two tables of three 4-byte entries take 0x40 bytes, so the first hint/name entry is at
    // 0x3040. It takes 2 + 11 + 1 = 14 bytes, which puts the second at 0x304E.
    ASSERT_EQ(i.SlotValues[0], (std::vector<std::uint64_t>{0x3040, 0x304E}));

    auto pe = test::LoadPe(image, "image.dll");
    ASSERT_TRUE(pe->Result.Loaded) << ::testing::PrintToString(pe->Host.MessageLines());
    // The Addr column means two things here: for imports it is the value held in the slot, an RVA
    // such as 3040, and for exports it is the full address with the image base 0x400000 added.
    const std::vector<std::string> expected = {
        "Disassembly of File: image.dll",
        "Code Offset = 00000400, Code Size = 00000200",
        "Data Offset = 00000600, Data Size = 00000200",
        "",
        "Number of Objects = 0005 (decimal)",
        "",
        "   Object01: .text    Flags: 0x60000020",
        "   Object02: .data    Flags: 0xC0000040",
        "   Object03: .idata   Flags: 0xC0000040",
        "   Object04: .edata   Flags: 0xC0000040",
        "   Object05: .reloc   Flags: 0x42000040",
        "",
        "Number of Imported Modules =    1 (decimal)",
        "",
        "   Import Module 001: KERNEL32.dll",
        "",
        "+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++",
        "",
        "   Import Module 001: KERNEL32.dll",
        "",
        " Addr:00003040 hint(011A) Name: ExitProcess",
        " Addr:0000304E hint(017E) Name: GetModuleHandleA",
        "",
        "+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++",
        "Number of Exported Functions = 0003 (decimal)",
        "",
        "",
        " Addr:00401000 Ord:   1 (0001h) Name: Start",
        " Addr:00401010 Ord:   2 (0002h) Name: No Name Assigned",
        " Addr:00401008 Ord:   3 (0003h) Name: Middle",
        "",
        "",
        "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++",
        "//********************** Start of Code in Object .text **************",
        "Program Entry Point = 00401000 (image.dll File Offset:00000400)",
        "",
        "",
    };
    EXPECT_EQ(pe->Lines(), expected);
    const DisassemblyState& s = pe->S();
    EXPECT_EQ(s.Listing.CodeListingLine, 32u);
    EXPECT_TRUE(s.Image.HasImportSection);
    EXPECT_TRUE(s.Image.HasExports);
    // The slot address is where the loader stores the function's address: image base, plus the
    // module's address table, plus 4 bytes for the second entry. It differs from the 0000304E that
    // the listing prints for the same function.
    EXPECT_EQ(s.Image.ImportTable[0].Functions[1].SlotAddress, 0x400000u + i.AddressTableRvas[0] + 4);
    EXPECT_TRUE(pe->Host.Messages.empty());
}

// An entry point RVA of zero counts as no entry point, and the listing says so instead of printing
// the image base as an address.
TEST(PeHeaderListing, NoEntryPointAndNoImports) {
    PeImage image = test::SmallProgram();
    image.EntryPointRva = 0;
    auto pe = test::LoadPe(image);
    ASSERT_TRUE(pe->Result.Loaded);
    const std::vector<std::string> lines = pe->Lines();
    // The banner of the import details is printed even when no module follows it, so a search for
    // the banner works on every such listing.
    EXPECT_EQ(test::LinesBetween(lines, "Number of Imported Modules =    0 (decimal)", test::ExportsBanner),
              (std::vector<std::string>{"", "", test::ImportDetailsBanner, ""}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Program Entry Point Not Available"), lines.end());
    EXPECT_FALSE(pe->S().Image.HasImportSection);
}

// The added object has a 12-character name and a data size that is no multiple of the file
// alignment, so both the cut of the name to 8 characters and the rounding of the size, 0x300 to
// 0x400, are visible.
TEST(PeHeaders, ObjectEntriesAndHeaderValues) {
    PeImage image = test::SmallProgram({{"verylongname", 0x3000, 0x40000040, Bytes(0x300, 1), 0x1234}});
    image.ImageBase = 0x10000000;
    image.EntryPointRva = 0x1010;
    auto pe = test::LoadPe(image);
    ASSERT_TRUE(pe->Result.Loaded);
    const DisassemblyState& s = pe->S();
    ASSERT_EQ(s.Image.ObjectCount, 4);
    const ObjectEntry& o = s.Image.ObjectTable[2];
    EXPECT_EQ(o.Name, "verylong");
    EXPECT_EQ(o.VirtualSize, 0x1234u);
    EXPECT_EQ(o.Rva, 0x3000u);
    EXPECT_EQ(o.RawSize, 0x400u);
    // The objects' data follow one another in the file: .text at 0x400 and .data at 0x600, each
    // 0x200 bytes long, so this object starts at 0x800.
    EXPECT_EQ(o.RawOffset, 0x800u);
    EXPECT_EQ(o.Flags, 0x40000040u);
    EXPECT_EQ(s.Image.ImageBase, 0x10000000u);
    EXPECT_EQ(s.Image.EntryPointAddress, 0x10001010u);
    // The file offset goes through the code object: 0x1010 - 0x1000 + 0x400 = 0x410. The image
    // base plays no part in it.
    EXPECT_EQ(s.Image.EntryPointFileOffset, 0x410u);
    // The sum runs over the raw sizes of all four objects in table order; the virtual size 0x1234
    // of the third does not count.
    EXPECT_EQ(s.Image.RawImageSize, 0x200u + 0x200 + 0x400 + 0x200);
}

struct CodeObjectCase {
    const char* What;
    std::vector<std::uint32_t> Flags; // one object per entry, 0x1000 apart from 0x1000
    // Both object names must end in a single digit, because the test takes the object's index from
    // the last character.
    std::string Code;
    std::string Second; // empty: no second code object
};

class PeCodeObjects : public ::testing::TestWithParam<CodeObjectCase> {};

TEST_P(PeCodeObjects, FirstExecutableObjectAndTheOneRightAfterIt) {
    const CodeObjectCase& c = GetParam();
    PeImage image;
    // The entry lies in obj1 in all cases, even where obj0 is the code object. Its file offset is
    // then CodeFileOffset + 0x1004, beyond obj0's own 0x200 bytes.
    image.EntryPointRva = 0x2004;
    // Each object is 0x200 bytes larger than the one before, so a size taken from the wrong object
    // cannot pass by chance.
    for (std::size_t i = 0; i < c.Flags.size(); ++i)
        image.Sections.push_back(
            {"obj" + std::to_string(i), 0x1000 * std::uint32_t(i + 1), c.Flags[i], Bytes(0x200 * (i + 1), 0xCC)});
    auto pe = test::LoadPe(image);
    ASSERT_TRUE(pe->Result.Loaded) << c.What;
    const DisassemblyState& s = pe->S();
    const int code = c.Code.back() - '0';
    EXPECT_EQ(s.Image.CodeObjectName, c.Code) << c.What;
    EXPECT_EQ(s.Image.CodeSize, s.Image.ObjectTable[code].RawSize) << c.What;
    EXPECT_EQ(s.Image.CodeRva, s.Image.ObjectTable[code].Rva) << c.What;
    EXPECT_EQ(s.Image.CodeFileOffset, s.Image.ObjectTable[code].RawOffset) << c.What;
    // The entry point's file offset is computed in the code object wherever the entry lies.
    EXPECT_EQ(s.Image.EntryPointFileOffset, s.Image.CodeFileOffset + 0x2004 - s.Image.CodeRva) << c.What;
    EXPECT_EQ(s.Image.HasSecondCodeObject, !c.Second.empty()) << c.What;
    EXPECT_EQ(s.Image.SecondCodeObjectName, c.Second) << c.What;
    // The branch is needed for more than the expected values: back() on an empty name would be
    // undefined.
    if (c.Second.empty()) {
        EXPECT_EQ(s.Image.SecondCodeSize, 0u);
        EXPECT_EQ(s.Image.SecondCodeRva, 0u);
    } else {
        const ObjectEntry& second = s.Image.ObjectTable[c.Second.back() - '0'];
        EXPECT_EQ(s.Image.SecondCodeSize, second.RawSize);
        EXPECT_EQ(s.Image.SecondCodeRva, second.Rva);
    }
}

// A second code object counts only if it directly follows the first. With data, code, code, code,
// the objects obj1 and obj2 are taken and obj3 is left out; with code, data, code, there is no
// second one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeCodeObjects,
    ::testing::Values(
        CodeObjectCase{"code first", {PeCode, PeData, PeData}, "obj0", ""},
        CodeObjectCase{"two code objects after data", {PeData, PeCode, 0xE0000020, PeCode}, "obj1", "obj2"},
        CodeObjectCase{"code objects apart", {PeCode, PeData, PeCode}, "obj0", ""},
        CodeObjectCase{"execute flag alone counts", {PeData, 0x20000000}, "obj1", ""},
        CodeObjectCase{"code flag without execute does not", {0x60000020 & ~0x20000000u, PeCode}, "obj1", ""},
        CodeObjectCase{"nothing executable: the first object", {PeData, PeData}, "obj0", ""}));

TEST(PeHeaders, SectionTableFollowsTheOptionalHeaderSize) {
    // 0xE0 is the usual size for PE32 with 16 directories. At 0xF0 the table starts 16 bytes
    // later, so a reader that assumed 0xE0 would take the names from the middle of the padding and
    // the first entry.
    for (std::uint16_t size : {0xE0, 0xF0, 0x100}) {
        PeImage image = test::SmallProgram();
        image.SizeOfOptionalHeader = size;
        auto pe = test::LoadPe(image);
        ASSERT_TRUE(pe->Result.Loaded) << size;
        ASSERT_EQ(pe->S().Image.ObjectCount, 3) << size;
        EXPECT_EQ(pe->S().Image.ObjectTable[1].Name, ".data") << size;
        EXPECT_EQ(pe->S().Image.CodeObjectName, ".text") << size;
    }
}

TEST(PeHeaders, DataDirectoriesPastTheirCountAreNotRead) {
    // One directory only, so the section table starts where the import directory would be:
    // its first bytes (".text") must not be taken for an import directory RVA.
    PeImage image = test::SmallProgram();
    image.NumberOfRvaAndSizes = 1;
    // 0x68 is 0x60 bytes of fixed fields plus one 8-byte directory. The import directory's entry
    // would start at 0x68 too, and ".tex" read there as a 32-bit value is 0x7865742E.
    image.SizeOfOptionalHeader = 0x68;
    auto pe = test::LoadPe(image);
    ASSERT_TRUE(pe->Result.Loaded);
    EXPECT_EQ(pe->S().Image.ObjectTable[0].Name, ".text");
    EXPECT_EQ(pe->S().Image.ImportDirectoryRva, 0u);
    EXPECT_EQ(pe->S().Image.ImportModuleCount, 0u);
}

TEST(PeHeaders, NoObjectsIsRefusedWithAMessage) {
    PeImage image = test::SmallProgram();
    image.NumberOfSections = 0;
    auto pe = test::LoadPe(image);
    EXPECT_FALSE(pe->Result.Loaded);
    EXPECT_EQ(pe->Host.MessageLines(),
              (std::vector<std::string>{"Orlenix Message: This PE File Has No Objects, Which Cannot Be Disassembled"}));
}

TEST(PeHeaders, AnUnreadableSectionTableFailsWithItsMessage) {
    PeImage image = test::SmallProgram();
    Bytes bytes = fixtures::BuildPe(image);
    // The field is patched in the finished bytes because setting it on the image would move the
    // section table along with it and give a sound file.
    fixtures::PutU16(bytes, image.NewHeaderOffset + 0x14,
                     0xF000); // the table lies past the end of the file
    auto pe = test::LoadPeBytes(bytes);
    EXPECT_FALSE(pe->Result.Loaded);
    EXPECT_EQ(pe->Host.MessageLines(),
              std::vector<std::string>{"Orlenix Message: The Object Table of This PE File Lies Past the End of the "
                                       "File, Which Cannot Be Disassembled"});
}

TEST(PeHeaders, SectionCountIsCutToTheHeadersRead) {
    struct Case {
        std::uint16_t Claimed;
        std::size_t Built;
        std::size_t FileCut; // 0: whole file; else the file ends there
        std::uint16_t Expected;
    };
    PeImage probe = test::SmallProgram();
    // The offset depends on the header fields and not on the number of sections, so one probe
    // serves all the cases.
    const std::size_t table = fixtures::SectionTableOffset(probe);
    // The second file ends 10 bytes into the third entry, so two whole entries remain of the 60000
    // claimed. The last ends exactly behind the third entry, which still counts. The 250 sound
    // sections show the upper limit of 204.
    for (const Case& c : {Case{3, 3, 0, 3}, Case{60000, 3, table + 2 * 40 + 10, 2}, Case{250, 250, 0, 204},
                          Case{5, 3, table + 3 * 40, 3}}) {
        PeImage image;
        for (std::size_t i = 0; i < c.Built; ++i)
            image.Sections.push_back({"s" + std::to_string(i), 0x1000 * std::uint32_t(i + 1), PeCode, Bytes(4, 0xC3)});
        image.NumberOfSections = c.Claimed;
        Bytes bytes = fixtures::BuildPe(image);
        if (c.FileCut) bytes.resize(c.FileCut);
        auto pe = test::LoadPeBytes(bytes);
        ASSERT_TRUE(pe->Result.Loaded) << c.Claimed;
        EXPECT_EQ(pe->S().Image.ObjectCount, c.Expected) << c.Claimed;
        // The name of the last object kept shows that the cut drops entries from the end and keeps
        // the order of the rest.
        EXPECT_EQ(pe->S().Image.ObjectTable[c.Expected - 1].Name, "s" + std::to_string(c.Expected - 1)) << c.Claimed;
    }
}

TEST(PeHeaders, RawSizesAreCutToTheFile) {
    PeImage image = test::SmallProgram();
    image.Sections[0].RawSize = 0x7FFFFFF0;   // code runs far past the end of the file
    image.Sections[1].RawOffset = 0x40000000; // data starts past it
    // The largest size makes a 32-bit sum of offset and size wrap: 0x400 + 0xFFFFFFFF gives 0x3FF,
    // which looks as if it lay inside the file. The cut has to compare the size with what remains
    // after the offset.
    image.Sections[2].RawSize = 0xFFFFFFFF;
    Bytes bytes = fixtures::BuildPe(image);
    auto pe = test::LoadPeBytes(bytes);
    ASSERT_TRUE(pe->Result.Loaded);
    const DisassemblyState& s = pe->S();
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    EXPECT_EQ(s.Image.ObjectTable[0].RawSize, size - s.Image.ObjectTable[0].RawOffset);
    EXPECT_EQ(s.Image.ObjectTable[1].RawSize, 0u);
    EXPECT_EQ(s.Image.ObjectTable[2].RawSize, size - s.Image.ObjectTable[2].RawOffset);
    EXPECT_EQ(s.Image.CodeSize, size - s.Image.ObjectTable[0].RawOffset);
    EXPECT_LE(s.Image.RawImageSize, size);
    // The buffer must follow the real file size and not the claimed one, or the first object alone
    // would ask for 2 GB.
    EXPECT_LE(s.Input.FileBufferSize, std::max<std::uint32_t>(size + 64, 65535));
}

TEST(PeHeaders, ASecondLoadLeavesNoTraceOfTheFirst) {
    auto first = test::LoadPe(test::ProgramImporting({{"A.dll", {{"f", 1}, {"g", 2}}}, {"B.dll", {{"h", 3}}}}));
    ASSERT_TRUE(first->Result.Loaded);
    DisassemblyState& s = first->S();
    ASSERT_EQ(s.Image.ImportModuleCount, 2u);
    const std::string second = first->Dir.Write("plain.exe", fixtures::BuildPe(test::SmallProgram()));
    // The same state is opened and loaded again with no release in between, so the load itself has
    // to clear what the first one left.
    ASSERT_TRUE(OpenInputFile(s.Input, second));
    ASSERT_TRUE(test::LoadOpened(s, first->Host, LoadMode::HeadersOnly));
    EXPECT_EQ(s.Image.ImportModuleCount, 0u);
    EXPECT_FALSE(s.Image.HasImportSection);
    EXPECT_EQ(s.Image.ObjectCount, 3);
    // This looks past the module count on purpose: the old entry must be emptied too, not just
    // hidden by a count of zero.
    EXPECT_EQ(s.Image.ImportTable[0].FunctionCount, 0);
}

} // namespace
} // namespace zorbix
