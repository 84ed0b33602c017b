// PE32+ images: the 64-bit base kept apart from the RVAs, the data directories at their PE32+
// offsets, imports with 8-byte thunks, the header lines with 16-digit addresses; PE32+ images of
// other processors refused; PE32 images of other processors loaded with a word about it.
#include <gtest/gtest.h>

#include "analysis/pe_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeData;
using fixtures::PeImage;
using fixtures::PeImportModule;

constexpr std::uint64_t HighBase = 0x0000000180000000; // above 4 GB, as x64 DLLs are

// SmallProgram as a PE32+ image at HighBase, importing modules from ".idata" (8-byte thunks)
// and exporting from ".edata".
PeImage Program64(const std::vector<PeImportModule>& modules, const fixtures::PeExports& exports) {
    fixtures::PeImportData i = fixtures::BuildImports(0x3000, modules, true);
    fixtures::PeExportData e = fixtures::BuildExports(0x4000, exports);
    PeImage image = test::SmallProgram({{".idata", 0x3000, PeData, i.Data}, {".edata", 0x4000, PeData, e.Data}});
    image.Pe32Plus = true;
    image.ImageBase = HighBase;
    image.EntryPointRva = 0x1010;
    image.ImportDirectoryRva = i.DirectoryRva;
    image.ImportDirectorySize = i.DirectorySize;
    image.ExportDirectoryRva = e.DirectoryRva;
    image.ExportDirectorySize = e.DirectorySize;
    return image;
}

TEST(Pe64HeaderListing, HandBuiltDllLineForLine) {
    const std::vector<PeImportModule> modules = {
        {"KERNEL32.dll", {{"ExitProcess", 0x11A}, {"", 0, 7}, {"Sleep", 0x56A}}}, {"OLD.dll", {{"First", 3}}, false}};
    const fixtures::PeExports exports{"image.dll", 1, {0x1000, 0x1010, 0x1008}, {{"Start", 0}, {"Middle", 2}}};
    const fixtures::PeImportData i = fixtures::BuildImports(0x3000, modules, true);
    ASSERT_EQ(i.SlotValues[0], (std::vector<std::uint64_t>{0x308C, 0x8000000000000007, 0x309A}));

    auto pe = test::LoadPe(Program64(modules, exports), "image.dll");
    ASSERT_TRUE(pe->Result.Loaded) << ::testing::PrintToString(pe->Host.MessageLines());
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
        "Number of Imported Modules =    2 (decimal)",
        "",
        "   Import Module 001: KERNEL32.dll",
        "   Import Module 002: OLD.dll",
        "",
        "+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++",
        "",
        "   Import Module 001: KERNEL32.dll",
        "",
        " Addr:000000000000308C hint(011A) Name: ExitProcess",
        " Addr:8000000000000007 hint(0007) Name: n/a",
        " Addr:000000000000309A hint(056A) Name: Sleep",
        "",
        "   Import Module 002: OLD.dll",
        "",
        " Addr:0000000000000000 hint(0000) Name: First",
        "",
        "+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++",
        "Number of Exported Functions = 0003 (decimal)",
        "",
        "",
        " Addr:0000000180001000 Ord:   1 (0001h) Name: Start",
        " Addr:0000000180001010 Ord:   2 (0002h) Name: No Name Assigned",
        " Addr:0000000180001008 Ord:   3 (0003h) Name: Middle",
        "",
        "",
        "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++",
        "//********************** Start of Code in Object .text **************",
        "Program Entry Point = 0000000180001010 (image.dll File Offset:00000410)",
        "",
        "",
    };
    EXPECT_EQ(pe->Lines(), expected);
    EXPECT_TRUE(pe->Host.Messages.empty());

    // The u32 fields hold RVAs; only the printed addresses add the base.
    const ImageTables& image = pe->S().Image;
    EXPECT_TRUE(image.IsPe32Plus);
    EXPECT_EQ(image.ImageBase, 0u);
    EXPECT_EQ(image.ImageBase64, HighBase);
    EXPECT_EQ(image.EntryPointAddress, 0x1010u);
    EXPECT_EQ(image.ExportAddresses[0], 0x1010u); // the unnamed export comes first
    ASSERT_EQ(image.ImportTable[0].FunctionCount, 3);
    for (std::uint32_t f = 0; f < 3; ++f)
        EXPECT_EQ(image.ImportTable[0].Functions[f].SlotAddress, i.AddressTableRvas[0] + 8 * f);
    EXPECT_EQ(image.ImportTable[1].Functions[0].SlotAddress, i.AddressTableRvas[1]);
    EXPECT_EQ(pe->S().Listing.Kind, ListingKind::Flat64);
}

TEST(Pe64Imports, EntriesAreEightBytesWide) {
    struct Case {
        const char* What;
        std::uint64_t Entry; // the one lookup and address table entry
        std::vector<std::string> Lines;
    };
    // The builder's one function: lookup entry at 0x28, address entry at 0x38, hint/name at 0x48.
    for (const Case& c : {
             Case{"the hint/name RVA is the low 31 bits",
                  0x0000001200003048,
                  {" Addr:0000001200003048 hint(0042) Name: Named"}},
             Case{"the ordinal flag is bit 63, not bit 31",
                  0x0000000080003048,
                  {" Addr:0000000080003048 hint(0042) Name: Named"}},
             Case{"an ordinal entry whose low half is zero does not end the table",
                  0x8000000000000000,
                  {" Addr:8000000000000000 hint(0000) Name: n/a"}},
             Case{"a zero entry does", 0, {}},
         }) {
        fixtures::PeImportData i = fixtures::BuildImports(0x3000, {{"A.dll", {{"Named", 0x42}}}}, true);
        ASSERT_EQ(i.SlotValues[0][0], 0x3048u);
        ASSERT_EQ(i.AddressTableRvas[0], 0x3038u);
        fixtures::PutU64(i.Data, 0x28, c.Entry);
        fixtures::PutU64(i.Data, 0x38, c.Entry);
        PeImage image = test::SmallProgram({{".idata", 0x3000, PeData, i.Data}});
        image.Pe32Plus = true;
        image.ImportDirectoryRva = i.DirectoryRva;
        auto pe = test::LoadPe(image);
        ASSERT_TRUE(pe->Result.Loaded) << c.What;
        EXPECT_EQ(test::ImportFunctionLines(pe->Lines()), c.Lines) << c.What;
    }
}

TEST(Pe64Headers, DataDirectoriesAtTheirPe32PlusOffsets) {
    // The directories are all in the file; the count says how many of them there are.
    for (std::uint32_t count : {0u, 1u, 16u}) {
        const PeImage image = Program64({{"K.dll", {{"f", 1}}}}, {"image.dll", 1, {0x1000}, {{"Start", 0}}});
        Bytes bytes = fixtures::BuildPe(image);
        fixtures::PutU32(bytes, image.NewHeaderOffset + 0x84, count);
        auto pe = test::LoadPeBytes(bytes);
        ASSERT_TRUE(pe->Result.Loaded) << count;
        EXPECT_EQ(pe->S().Image.ExportDirectoryRva, count >= 1 ? 0x4000u : 0u) << count;
        EXPECT_EQ(pe->S().Image.ImportDirectoryRva, count >= 2 ? 0x3000u : 0u) << count;
        EXPECT_EQ(pe->S().Image.ImportModuleCount, count >= 2 ? 1u : 0u) << count;
    }
}

TEST(Pe64Headers, FunctionTableGivesSortedStartsWithinTheData) {
    // Entries out of order and twice, the last one cut by the end of the object's raw data, and
    // a directory size that claims more than the object holds.
    Bytes pdata;
    const std::uint32_t begins[] = {0x1010, 0x1000, 0x1010, 0x1008};
    for (std::uint32_t i = 0; i < 4; ++i) {
        fixtures::PutU32(pdata, 12 * i, begins[i]);
        fixtures::PutU32(pdata, 12 * i + 4, begins[i] + 4);
    }
    fixtures::PutU32(pdata, 42 * 12, 0x1018); // the entry that the end of 0x200 bytes cuts
    for (bool pe32Plus : {true, false}) {
        PeImage image = test::SmallProgram({{".pdata", 0x3000, PeData, pdata, 0, 0x200}});
        image.Pe32Plus = pe32Plus;
        Bytes bytes = fixtures::BuildPe(image);
        // Directory entry 3, in the layout of either header.
        const std::size_t entry = image.NewHeaderOffset + (pe32Plus ? 0x88 : 0x78) + 3 * 8;
        fixtures::PutU32(bytes, entry, 0x3000);
        fixtures::PutU32(bytes, entry + 4, 0x10000);
        auto pe = test::LoadPeBytes(bytes);
        ASSERT_TRUE(pe->Result.Loaded) << pe32Plus;
        // The zero entries past the four fill the object up to the cut one.
        const std::vector<std::uint32_t> expected =
            pe32Plus ? std::vector<std::uint32_t>{0, 0x1000, 0x1008, 0x1010} : std::vector<std::uint32_t>{};
        EXPECT_EQ(pe->S().Image.FunctionStarts, expected) << pe32Plus;
    }
}

// Only x86-64 code of a 64-bit image is listed; the others are refused with their processor named.
TEST(Pe64Headers, OtherProcessorsAreRefused) {
    const std::pair<std::uint16_t, std::string> cases[] = {
        {0xAA64, "the ARM64 Processor (Machine AA64h)"},
        {0x0200, "the IA-64 Processor (Machine 0200h)"},
        {0x014C, "the Intel 386 Processor (Machine 014Ch)"},
        {0x0000, "an Unknown Processor (Machine 0000h)"},
    };
    for (const auto& [machine, processor] : cases) {
        PeImage image = test::SmallProgram();
        image.Pe32Plus = true;
        image.Machine = machine;
        auto pe = test::LoadPe(image);
        EXPECT_FALSE(pe->Result.Loaded) << machine;
        EXPECT_EQ(pe->Host.MessageLines(),
                  (std::vector<std::string>{"Orlenix Message: This 64 Bit PE32+ File Is Built for " + processor +
                                            ": Only PE32+ Files of x86-64 Code Can Be Disassembled"}))
            << machine;
        EXPECT_EQ(pe->S().Listing.LineCount, 0u) << machine;
    }
}

TEST(PeMachine, OtherProcessorsLoadWithAWordAboutTheirCode) {
    struct Case {
        std::uint16_t Machine;
        const char* Processor; // nullptr: no message
    };
    const std::vector<std::string> i386 = test::LoadPe(test::SmallProgram())->Lines();
    for (const Case& c :
         {Case{0x014C, nullptr}, Case{0x8664, nullptr}, Case{0x0000, nullptr}, Case{0x0184, "the Alpha AXP Processor"},
          Case{0x0166, "the MIPS R4000 Processor"}, Case{0x01F0, "the PowerPC Processor"},
          Case{0x01C0, "the ARM Processor"}, Case{0x1234, "an Unknown Processor"}}) {
        PeImage image = test::SmallProgram();
        image.Machine = c.Machine;
        auto pe = test::LoadPe(image);
        ASSERT_TRUE(pe->Result.Loaded) << c.Machine;
        std::vector<std::string> messages;
        if (c.Processor) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "Orlenix Message: This PE File Is Built for %s (Machine %04Xh), Not for "
                          "x86.\n\nIts "
                          "Header, Objects, Imports and Exports Are Listed as Usual; Its Code Is "
                          "Listed as x86 Code.",
                          c.Processor, c.Machine);
            messages.push_back(text);
        }
        EXPECT_EQ(pe->Host.MessageLines(), messages) << c.Machine;
        EXPECT_EQ(pe->Lines(), i386) << c.Machine;
        EXPECT_EQ(pe->S().Listing.Kind, ListingKind::Flat32) << c.Machine;
    }
}

} // namespace
} // namespace zorbix
