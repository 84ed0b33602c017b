// Damaged real programs: bytes of the headers, the import section, the export region and the
// symbol table of the MinGW programs (PE32 and PE32+) are changed at random (with a fixed seed),
// now and then the file is cut short there, and the files loaded and their function names read;
// likewise the resource object of the resource program, its resources read and written. Every
// load must end cleanly, with the tables inside their capacities, and a load that fails must say
// why; run under ASan and UBSan it also shows that no read leaves its buffer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "analysis/function_names.h"
#include "analysis/pe_reader.h"
#include "analysis/resource_test_support.h"
#include "listing/resource_header.h"

namespace zorbix {
namespace {

struct Range {
    std::uint32_t Begin = 0, End = 0;
};

fixtures::Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The parts of a file its PE readers parse, from a clean load: the headers up to the first
// object's data, the import object, the export region, and the symbol and string tables, which
// end the file.
std::vector<Range> ParsedRanges(DisassemblyState& s, const fixtures::Bytes& file) {
    const auto fileSize = static_cast<std::uint32_t>(file.size());
    std::uint32_t headersEnd = fileSize;
    for (std::uint32_t i = 0; i < s.Image.ObjectCount; ++i)
        if (s.Image.ObjectTable[i].RawOffset != 0) headersEnd = std::min(headersEnd, s.Image.ObjectTable[i].RawOffset);
    std::vector<Range> ranges = {{0, headersEnd}};
    if (s.Image.ImportSectionSize)
        ranges.push_back({s.Image.ImportSectionOffset, s.Image.ImportSectionOffset + s.Image.ImportSectionSize});
    if (s.Image.ExportRegionSize)
        ranges.push_back({s.Image.ExportRegionOffset, s.Image.ExportRegionOffset + s.Image.ExportRegionSize});
    const std::size_t pointer = s.Image.NewHeaderOffset + 0x0Cu;
    const std::uint32_t symbols =
        file[pointer] | file[pointer + 1] << 8 | file[pointer + 2] << 16 | file[pointer + 3] << 24;
    if (symbols != 0 && symbols < fileSize) ranges.push_back({symbols, fileSize});
    return ranges;
}

std::uint32_t PlaceIn(const std::vector<Range>& ranges, std::mt19937& rng) {
    const Range& r = ranges[std::uniform_int_distribution<std::size_t>(0, ranges.size() - 1)(rng)];
    return std::uniform_int_distribution<std::uint32_t>(r.Begin, r.End - 1)(rng);
}

void Damage(fixtures::Bytes& b, const std::vector<Range>& ranges, std::mt19937& rng) {
    const int changes = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int c = 0; c < changes; ++c) {
        const std::uint32_t at = PlaceIn(ranges, rng);
        switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0:
            b[at] ^= static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 255)(rng));
            break;
        case 1:
            b[at] = 0;
            break;
        case 2:
            b[at] = 0xFF;
            break;
        default: // a whole 32-bit field: counts, RVAs and sizes
            if (at / 4 * 4 + 4 <= b.size()) fixtures::PutU32(b, at / 4 * 4, static_cast<std::uint32_t>(rng()));
        }
    }
    // One file in eight ends inside a table.
    if (rng() % 8 == 0) b.resize(PlaceIn(ranges, rng));
}

void ExpectWithinCapacities(DisassemblyState& s, std::uint64_t fileSize, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_LE(s.Image.ObjectCount, MaxObjects);
    for (std::uint32_t i = 0; i < s.Image.ObjectCount; ++i) {
        EXPECT_LE(s.Image.ObjectTable[i].Name.size(), MaxObjectNameLength);
        EXPECT_LE(s.Image.ObjectTable[i].RawSize, fileSize);
    }
    EXPECT_LE(s.Image.RawImageSize, fileSize + 0xFFFF);
    EXPECT_LE(s.Image.CodeSize, fileSize);
    ASSERT_LE(s.Image.ImportModuleCount, MaxImportModules);
    for (std::uint32_t m = 0; m < s.Image.ImportModuleCount; ++m) {
        const ImportModule& module = s.Image.ImportTable[m];
        EXPECT_LE(module.Name.size(), MaxModuleNameLength);
        ASSERT_EQ(module.FunctionCount, module.Functions.size());
        EXPECT_LE(module.FunctionCount, MaxModuleFunctions);
        for (const ImportedFunction& f : module.Functions)
            EXPECT_LE(f.Name.size(), MaxNameLength);
    }
    ASSERT_LE(s.Image.ExportCount, MaxExports);
    for (std::uint32_t i = 0; i < s.Image.ExportCount; ++i)
        EXPECT_LE(s.Image.ExportNames[i].size(), MaxNameLength);
}

// Names at ascending addresses in executable objects, printable and within their length; the
// name order a permutation of them.
void ExpectSoundNames(DisassemblyState& s, const std::string& what) {
    SCOPED_TRACE(what);
    const FunctionNames names = ReadFunctionNames(s.Input, s.Image);
    ASSERT_LE(names.ByAddress.size(), MaxFunctionNames);
    for (std::size_t i = 0; i < names.ByAddress.size(); ++i) {
        const FunctionName& n = names.ByAddress[i];
        if (i > 0) {
            EXPECT_LT(names.ByAddress[i - 1].Address, n.Address);
        }
        const int holder = FindPeObjectHolding(s.Image, n.Address - s.Image.ImageBase);
        ASSERT_GE(holder, 0);
        EXPECT_TRUE(IsExecutableObject(s.Image.ObjectTable[holder]));
        EXPECT_FALSE(n.Name.empty());
        EXPECT_LE(n.Name.size(), MaxFunctionNameLength);
        EXPECT_TRUE(std::all_of(n.Name.begin(), n.Name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }));
    }
    ASSERT_EQ(names.ByName.size(), names.ByAddress.size());
    std::vector<std::uint32_t> positions = names.ByName;
    std::sort(positions.begin(), positions.end());
    for (std::uint32_t i = 0; i < positions.size(); ++i)
        ASSERT_EQ(positions[i], i);
    for (std::size_t i = 1; i < names.ByName.size(); ++i)
        EXPECT_LE(names.ByAddress[names.ByName[i - 1]].Name, names.ByAddress[names.ByName[i]].Name);
}

struct Program {
    const char* File;
    bool Is64;
    bool Symbols = false; // built without -s
};

class PeDamagedProgram : public ::testing::TestWithParam<Program> {};

TEST_P(PeDamagedProgram, LoadsCleanlyOrFails) {
    const Program& p = GetParam();
    const std::string path = p.Is64 ? test::Mingw64Program(p.File) : test::MingwProgram(p.File);
    ASSERT_FALSE(path.empty());
    const fixtures::Bytes original = ReadBytes(path);
    ASSERT_FALSE(original.empty());

    test::TempDir dir;
    test::ScriptedHost host;
    auto state = std::make_unique<DisassemblyState>();
    DisassemblyState& s = *state;
    ASSERT_TRUE(OpenInputFile(s.Input, dir.Write("damaged.exe", original)));
    ASSERT_TRUE(test::LoadOpened(s, host, LoadMode::HeadersOnly));
    ASSERT_EQ(s.Image.IsPe32Plus, p.Is64);
    const std::vector<Range> ranges = ParsedRanges(s, original);
    // The undamaged program's names, to see that the rounds reach the symbol reader.
    const std::size_t names = ReadFunctionNames(s.Input, s.Image).ByAddress.size();
    EXPECT_EQ(names > 100, p.Symbols);

    std::mt19937 rng(20240611);
    constexpr int Rounds = 1000;
    int peLoads = 0;
    for (int round = 0; round < Rounds; ++round) {
        fixtures::Bytes bytes = original;
        Damage(bytes, ranges, rng);
        ASSERT_TRUE(OpenInputFile(s.Input, dir.Write("damaged.exe", bytes)));
        // Now and then the whole load with the code walk, which sizes its buffer from the headers;
        // a file damaged into a raw binary is taken from its start.
        const bool walk = round % 50 == 0;
        host.Messages.clear();
        host.DialogEntries = {RawBinaryDialogData{"0", false}};
        const bool loaded = test::LoadOpened(s, host, walk ? LoadMode::Full : LoadMode::HeadersOnly);
        ExpectWithinCapacities(s, bytes.size(), "round " + std::to_string(round));
        // Every load that fails says why.
        EXPECT_TRUE(loaded || !host.Messages.empty()) << "round " << round;
        if (loaded && !s.Image.IsSingleObject) {
            ExpectSoundNames(s, "round " + std::to_string(round));
            ++peLoads;
            EXPECT_GT(s.Listing.LineCount, 0u);
        }
        if (HasFatalFailure()) return;
    }
    // Most damage leaves a loadable PE file: the rounds reach the import and export readers.
    EXPECT_GT(peLoads, Rounds / 3);
    ReleaseAll(s);
}

INSTANTIATE_TEST_SUITE_P(Programs, PeDamagedProgram,
                         ::testing::Values(Program{"console.exe", false}, Program{"gui.exe", false},
                                           Program{"pelib.dll", false}, Program{"names.exe", false, true},
                                           Program{"console.exe", true}, Program{"gui.exe", true},
                                           Program{"pelib.dll", true}, Program{"names.exe", true, true}),
                         [](const auto& info) {
                             const std::string file = info.param.File;
                             return (info.param.Is64 ? "x64_" : "") + file.substr(0, file.find('.'));
                         });

// Every single bit of the sample program's headers up to the end of its object table flipped in
// turn (the export directory's size among them): each load lists the program or says why not.
TEST(PeDamagedHeaders, EveryFlippedBitListsOrSaysWhy) {
    const fixtures::Bytes original = ReadBytes(std::string(ZORBIX_SOURCE_DIR) + "/samples/hello.exe");
    // Up to the end of the object table: the bytes after it up to the first object are padding.
    const std::uint32_t header = original[0x3C] | original[0x3D] << 8;
    const std::uint32_t end = header + 0x18 + (original[header + 0x14] | original[header + 0x15] << 8) +
                              40 * (original[header + 6] | original[header + 7] << 8);
    ASSERT_LT(end, original.size());
    test::TempDir dir;
    test::ScriptedHost host;
    auto state = std::make_unique<DisassemblyState>();
    DisassemblyState& s = *state;
    int failed = 0;
    for (std::uint32_t bit = 0; bit < end * 8; ++bit) {
        fixtures::Bytes bytes = original;
        bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        ASSERT_TRUE(OpenInputFile(s.Input, dir.Write("flipped.exe", bytes)));
        host.Messages.clear();
        const bool loaded = test::LoadOpened(s, host, LoadMode::HeadersOnly);
        EXPECT_TRUE(loaded || !host.Messages.empty()) << "byte " << bit / 8 << " bit " << bit % 8;
        failed += !loaded;
    }
    // Some flips do fail the load: the sweep reaches the failures.
    EXPECT_GT(failed, 20);
    ReleaseAll(s);
}

// The resource program's resource object damaged in the same ways, its resources read from each
// damaged file with the tables of a clean load (the headers stay whole) and written as the
// listing's section: every read ends cleanly, within the capacities.
class PeDamagedResources : public ::testing::TestWithParam<bool> {};

TEST_P(PeDamagedResources, ReadCleanlyWithinTheCapacities) {
    const std::string path = test::ResourceProgram(GetParam());
    ASSERT_FALSE(path.empty());
    const fixtures::Bytes original = ReadBytes(path);
    test::TempDir dir;
    test::ScriptedHost host;
    auto state = std::make_unique<DisassemblyState>();
    DisassemblyState& s = *state;
    ASSERT_TRUE(OpenInputFile(s.Input, dir.Write("damaged.exe", original)));
    ASSERT_TRUE(test::LoadOpened(s, host, LoadMode::HeadersOnly));
    const int index = FindPeObjectHolding(s.Image, s.Image.ResourceDirectoryRva);
    ASSERT_GE(index, 0);
    const ObjectEntry& o = s.Image.ObjectTable[index];
    const std::vector<Range> ranges = {{o.RawOffset, o.RawOffset + o.RawSize}};
    const std::size_t sound = ReadPeResources(s.Input, s.Image).Tree.Entries.size();

    ListingStore st;
    ASSERT_TRUE(AllocateLineArrays(st, host, 0));
    ASSERT_TRUE(CreateWorkingFile(st, {dir.Path().string()}));
    std::mt19937 rng(20240611);
    constexpr int Rounds = 2000;
    int damaged = 0, listed = 0;
    for (int round = 0; round < Rounds; ++round) {
        fixtures::Bytes bytes = original;
        Damage(bytes, ranges, rng);
        ASSERT_TRUE(OpenInputFile(s.Input, dir.Write("damaged.exe", bytes)));
        const ResourceSet set = ReadPeResources(s.Input, s.Image);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_LE(set.Tree.Entries.size(), MaxResourceEntries);
        for (const ResourceEntry& e : set.Tree.Entries)
            ASSERT_TRUE(!e.InFile || e.FileOffset < bytes.size());
        for (const auto& d : set.Dialogs)
            ASSERT_LE(d.Value.Controls.size(), d.Value.ControlCount);
        for (const auto& m : set.Menus)
            for (const MenuItem& item : m.Value.Items)
                ASSERT_LT(item.Depth, MaxResourceNesting);
        damaged += set.Tree.Damage != ResourceDamage::None || set.CutShort != 0;
        listed += set.Tree.Entries.size() == sound;
        TruncateListing(st, 0);
        WriteResourceHeader(set, st);
        ASSERT_TRUE(st.WriteOk);
    }
    // The rounds reach both the damaged trees and the decoders of sound ones.
    EXPECT_GT(damaged, Rounds / 10);
    EXPECT_GT(listed, Rounds / 3);
    DeleteWorkingFile(st);
    ReleaseAll(s);
}

INSTANTIATE_TEST_SUITE_P(Builds, PeDamagedResources, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "x64" : "x86"; });

} // namespace
} // namespace zorbix
