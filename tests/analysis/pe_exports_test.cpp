// PE exports: where the directory is read from, named exports through the name ordinal table
// and the unnamed ones, ordinal order in the listing, the capacity, and damaged directories.
#include <gtest/gtest.h>

#include "analysis/pe_test_support.h"
#include "demangle/demangle.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeData;
using fixtures::PeExports;

// A DLL whose export data sits in an object of the given name at 0x3000, with the directory
// at offset `at` of it.
fixtures::PeImage DllExporting(const PeExports& exports, const std::string& object = ".edata", std::uint32_t at = 0) {
    fixtures::PeExportData e = fixtures::BuildExports(0x3000 + at, exports);
    Bytes data(at, 0xEE);
    data.insert(data.end(), e.Data.begin(), e.Data.end());
    fixtures::PeImage image = test::SmallProgram({{object, 0x3000, PeData, data}});
    image.ImageBase = 0x10000000;
    image.ExportDirectoryRva = e.DirectoryRva;
    image.ExportDirectorySize = e.DirectorySize;
    return image;
}

// Lines also fixes the printed total, since the test formats its size. A case therefore lists each
// alias as a line of its own and leaves unused ordinals out: two functions with three names give
// 0003, four slots of which two are zero give 0002.
struct ExportCase {
    const char* What;
    PeExports Exports;
    std::vector<std::string> Lines; // the export lines of the listing, in listing order
};

class PeExportListing : public ::testing::TestWithParam<ExportCase> {};

TEST_P(PeExportListing, ListsExportsByOrdinal) {
    const ExportCase& c = GetParam();
    auto pe = test::LoadPe(DllExporting(c.Exports), "lib.dll");
    ASSERT_TRUE(pe->Result.Loaded) << c.What;
    const std::vector<std::string> lines = pe->Lines();
    EXPECT_EQ(test::ExportLines(lines), c.Lines) << c.What;
    char count[64];
    std::snprintf(count, sizeof count, "Number of Exported Functions = %04zu (decimal)", c.Lines.size());
    EXPECT_EQ(test::LinesBetween(lines, test::ExportsBanner, "").at(0), count) << c.What;
    EXPECT_TRUE(pe->S().Image.HasExports);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeExportListing,
    ::testing::Values(
        ExportCase{"5 functions, 3 names; names alphabetical, ordinals not",
                   {"lib.dll", 10, {0x1000, 0x1004, 0x1008, 0x100C, 0x1010}, {{"Alpha", 4}, {"Beta", 2}, {"Gamma", 3}}},
                   {" Addr:10001000 Ord:  10 (000Ah) Name: No Name Assigned",
                    " Addr:10001004 Ord:  11 (000Bh) Name: No Name Assigned",
                    " Addr:10001008 Ord:  12 (000Ch) Name: Beta", " Addr:1000100C Ord:  13 (000Dh) Name: Gamma",
                    " Addr:10001010 Ord:  14 (000Eh) Name: Alpha"}},
        ExportCase{"unnamed entries are those no name refers to, wherever they lie",
                   {"lib.dll", 1, {0x1000, 0x1004, 0x1008, 0x100C, 0x1010}, {{"A", 0}, {"B", 1}, {"C", 3}}},
                   {" Addr:10001000 Ord:   1 (0001h) Name: A", " Addr:10001004 Ord:   2 (0002h) Name: B",
                    " Addr:10001008 Ord:   3 (0003h) Name: No Name Assigned", " Addr:1000100C Ord:   4 (0004h) Name: C",
                    " Addr:10001010 Ord:   5 (0005h) Name: No Name Assigned"}},
        ExportCase{
            "unused ordinals (address 0) are not exports",
            {"lib.dll", 1, {0x1000, 0, 0, 0x1008}, {{"Last", 3}}},
            {" Addr:10001000 Ord:   1 (0001h) Name: No Name Assigned", " Addr:10001008 Ord:   4 (0004h) Name: Last"}},
        ExportCase{"two names of one function are both listed, in slot order",
                   {"lib.dll", 1, {0x1000, 0x1004}, {{"Zed", 1}, {"Alias", 1}, {"First", 0}}},
                   {" Addr:10001000 Ord:   1 (0001h) Name: First", " Addr:10001004 Ord:   2 (0002h) Name: Zed",
                    " Addr:10001004 Ord:   2 (0002h) Name: Alias"}},
        ExportCase{"a name ordinal past the address table names nothing",
                   {"lib.dll", 1, {0x1000}, {{"Ghost", 7}, {"Real", 0}}},
                   {" Addr:10001000 Ord:   1 (0001h) Name: Real"}},
        ExportCase{"ordinals wrap at 16 bits",
                   {"lib.dll", 0xFFFF, {0x1000, 0x1004}, {{"Top", 0}, {"Wrapped", 1}}},
                   {" Addr:10001004 Ord:   0 (0000h) Name: Wrapped", " Addr:10001000 Ord:65535 (FFFFh) Name: Top"}}));

TEST(PeExports, DirectoryAtTheStartOfAnObjectNotNamedEdata) {
    auto pe = test::LoadPe(DllExporting({"rdata.dll", 1, {0x1000}, {{"Only", 0}}}, ".rdata"));
    ASSERT_TRUE(pe->Result.Loaded);
    const DisassemblyState& s = pe->S();
    EXPECT_EQ(s.Image.ExportRegionRva, 0x3000u);
    EXPECT_EQ(s.Image.ExportRegionOffset, s.Image.ObjectTable[2].RawOffset);
    EXPECT_EQ(s.Image.ExportRegionSize, s.Image.ObjectTable[2].RawSize);
    ASSERT_EQ(s.Image.ExportCount, 1u);
    EXPECT_EQ(s.Image.ExportNames[0], "Only");
    EXPECT_EQ(s.Image.ExportAddresses[0], 0x10001000u);
}

TEST(PeExports, DirectoryInsideAnObjectIsReadFromItsPosition) {
    auto pe = test::LoadPe(DllExporting({"mid.dll", 1, {0x1000, 0x1004}, {{"Two", 1}}}, ".rdata", 0x48));
    ASSERT_TRUE(pe->Result.Loaded);
    const DisassemblyState& s = pe->S();
    EXPECT_EQ(s.Image.ExportRegionRva, 0x3048u);
    EXPECT_EQ(s.Image.ExportRegionOffset, s.Image.ObjectTable[2].RawOffset + 0x48);
    EXPECT_EQ(s.Image.ExportRegionSize, s.Image.ObjectTable[2].RawSize - 0x48);
    ASSERT_EQ(s.Image.ExportCount, 2u);
    EXPECT_EQ(s.Image.ExportNames[1], "Two");
    EXPECT_EQ(s.Image.ExportOrdinals[1], 2);
}

TEST(PeExports, NamesOfTheCorrectLengthAndDemangled) {
    const std::string longName(120, 'n'), longDll = std::string(110, 'd') + ".dll";
    auto pe = test::LoadPe(DllExporting({longDll, 1, {0x1000, 0x1004}, {{longName, 0}, {"@Shape@Area$qv", 1}}}));
    ASSERT_TRUE(pe->Result.Loaded);
    const DisassemblyState& s = pe->S();
    EXPECT_EQ(s.Image.ExportNames[0], longName.substr(0, 79));
    EXPECT_EQ(s.Image.ExportNames[1], StoredName("@Shape@Area$qv", true, 79));
}

TEST(PeExports, MoreThanTheCapacityAreDropped) {
    PeExports exports{"many.dll", 1, {}, {}};
    for (std::uint32_t i = 0; i < 2500; ++i) {
        exports.FunctionRvas.push_back(0x1000 + i);
        if (i >= 100) exports.Names.push_back({"f" + std::to_string(i), static_cast<std::uint16_t>(i)});
    }
    auto pe = test::LoadPe(DllExporting(exports));
    ASSERT_TRUE(pe->Result.Loaded);
    const DisassemblyState& s = pe->S();
    ASSERT_EQ(s.Image.ExportCount, 2000u);
    EXPECT_EQ(s.Image.ExportNames[99], "No Name Assigned");
    EXPECT_EQ(s.Image.ExportNames[100], "f100");
    EXPECT_EQ(s.Image.ExportNames[1999], "f1999");
    EXPECT_EQ(s.Image.ExportOrdinals[1999], 2000);
    EXPECT_EQ(s.Image.HighestExportOrdinal, 2000);
    EXPECT_EQ(test::ExportLines(pe->Lines()).size(), 2000u);
}

TEST(PeExports, DirectoryWithoutNameFailsWithAMessage) {
    auto pe = test::LoadPe(DllExporting({"", 1, {0x1000}, {{"f", 0}}}));
    EXPECT_FALSE(pe->Result.Loaded);
    EXPECT_EQ(pe->Host.MessageLines(), (std::vector<std::string>{"Error: Could Not Find Export DLL Name"}));
}

TEST(PeExports, DamagedDirectoriesReadWhatLiesInTheData) {
    struct Case {
        const char* What;
        std::size_t Field; // offset in the directory
        std::uint32_t Value;
        std::uint32_t MinExports, MaxExports;
        bool NamesKept; // "a" and "b" still listed with their addresses
    };
    // The object holds 0x200 bytes: the address table (from offset 40) can have at most
    // (0x200 - 40) / 4 entries in the data, the name pointers (from 52) at most (0x200 - 52) / 4.
    const Case cases[] = {
        {"intact", 0, 0, 3, 3, true},
        {"huge function count", 20, 0xFFFFFFFF, 3, (0x200 - 40) / 4, true},
        {"huge name count", 24, 0xFFFFFFFF, 3, (0x200 - 40) / 4 + (0x200 - 52) / 4, true},
        {"address table outside the data", 28, 0x00F00000, 0, 0, false},
        {"name pointers outside the data", 32, 0x00F00000, 3, 3, false},
        {"name ordinals below the region", 36, 0x10, 3, 3, false},
    };
    for (const Case& c : cases) {
        fixtures::PeImage image = DllExporting({"lib.dll", 1, {0x1000, 0x1004, 0x1008}, {{"a", 0}, {"b", 2}}});
        if (c.Field) fixtures::PutU32(image.Sections[2].Data, c.Field, c.Value);
        auto pe = test::LoadPe(image);
        ASSERT_TRUE(pe->Result.Loaded) << c.What;
        EXPECT_TRUE(pe->Host.Messages.empty()) << c.What;
        const DisassemblyState& s = pe->S();
        EXPECT_GE(s.Image.ExportCount, c.MinExports) << c.What;
        EXPECT_LE(s.Image.ExportCount, c.MaxExports) << c.What;
        std::vector<std::string> names(s.Image.ExportNames.begin(), s.Image.ExportNames.begin() + s.Image.ExportCount);
        for (const auto& [name, address] : {std::pair{"a", 0x10001000u}, std::pair{"b", 0x10001008u}}) {
            auto at = std::find(names.begin(), names.end(), name);
            EXPECT_EQ(at != names.end(), c.NamesKept) << c.What << " " << name;
            if (at != names.end()) {
                EXPECT_EQ(s.Image.ExportAddresses[at - names.begin()], address) << c.What;
            }
        }
    }
}

TEST(PeExports, ExportNameOutsideTheDataFailsWithAMessage) {
    fixtures::PeImage image = DllExporting({"lib.dll", 1, {0x1000}, {{"a", 0}}});
    fixtures::PutU32(image.Sections[2].Data, 12, 0x00F00000);
    auto pe = test::LoadPe(image);
    EXPECT_FALSE(pe->Result.Loaded);
    EXPECT_EQ(pe->Host.MessageLines(), (std::vector<std::string>{"Error: Could Not Find Export DLL Name"}));
}

// A directory in no object's data fails the load and says so; one cut by its object's end too.
TEST(PeExports, ADirectoryOutsideTheObjectsDataFailsWithItsMessage) {
    const std::string outside =
        "Orlenix Message: The Export Directory of This PE File Lies Outside the Data of Its Objects";
    struct Case {
        const char* What;
        std::uint32_t DirectoryRva;
        std::string Message;
    };
    const Case cases[] = {
        {"past the object's raw data", 0x3000 + 0x800, outside},
        {"below every object", 0x10, outside},
        {"in the last bytes of the object", 0x3000 + 0x200 - 0x10,
         "Orlenix Message: The Export Directory of This PE File Is Cut Short by the End of Its Object"},
    };
    for (const Case& c : cases) {
        fixtures::PeImage image = DllExporting({"lib.dll", 1, {0x1000}, {{"a", 0}}}, ".rdata");
        image.ExportDirectoryRva = c.DirectoryRva;
        image.Sections[2].VirtualSize = 0x1000; // inside the object's virtual size
        auto pe = test::LoadPe(image);
        EXPECT_FALSE(pe->Result.Loaded) << c.What;
        EXPECT_EQ(pe->Host.MessageLines(), std::vector<std::string>{c.Message}) << c.What;
    }
}

} // namespace
} // namespace zorbix
