// Damaged NE images made by flipping and cutting bytes of the sample: every load ends, fails
// only with a known message and never without one, and leaves every table within its capacity; likewise the resource
// table and resources of a sample that has them. Meant to run under ASan and UBSan as well.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "analysis/ne_reader.h"
#include "analysis/ne_test_support.h"
#include "analysis/resources.h"
#include "fixtures/resource_builder.h"
#include "listing/resource_header.h"

namespace zorbix {
namespace {

void ExpectWithinCapacities(const DisassemblyState& s, bool loaded, const std::string& what) {
    EXPECT_LE(s.Image.ObjectCount, MaxObjects) << what;
    EXPECT_LE(s.Image.EntryCount, MaxNeEntries) << what;
    EXPECT_LE(s.Image.ExportCount, MaxExports) << what;
    EXPECT_LT(s.Image.HighestExportOrdinal, MaxNeEntries) << what;
    EXPECT_LE(s.Image.ImportModuleCount, MaxImportModules) << what;
    EXPECT_LE(s.Image.DataSegmentCount, s.Image.ObjectCount) << what;
    for (std::uint32_t m = 0; m < s.Image.ImportModuleCount; ++m)
        EXPECT_LE(s.Image.ImportTable[m].Name.size(), MaxModuleNameLength) << what;
    for (std::uint32_t k = 0; k < s.Image.ExportCount; ++k) {
        EXPECT_LE(s.Image.ExportNames[k].size(), MaxNameLength) << what;
        EXPECT_LT(s.Image.ExportOrdinals[k], MaxNeEntries) << what;
    }
    if (!loaded) return;
    EXPECT_EQ(s.Image.NeSegmentCount, s.Image.ObjectCount) << what;
    EXPECT_LE(s.Image.CodeSize, s.Image.ObjectCount * s.Input.InputFileSize) << what; // segments may overlap
    EXPECT_LE(s.Image.RawImageSize, s.Input.InputFileSize + 0xFFFF) << what;
    for (std::size_t i = 0; i < s.Image.ObjectCount; ++i)
        EXPECT_LE(std::uint64_t{s.Image.ObjectTable[i].RawOffset} + s.Image.ObjectTable[i].RawSize,
                  s.Input.InputFileSize)
            << what;
}

TEST(NeFuzz, FlippedAndCutImagesLoadOrFailCleanly) {
    const fixtures::NeImage image = fixtures::SampleNe();
    const fixtures::NeBytes original = fixtures::BuildNe(image);
    const std::uint32_t tables = fixtures::LayOutNe(image).SegmentData.front(); // header and tables end here
    const std::set<std::string> known = {
        "Orlenix Message: NE File Cannot Be Read",
        "Orlenix Message: This 16 Bit Windows NE File has zero Segments",
        "Orlenix Message: Can't Read Input File",
    };
    std::mt19937 random(20240611);
    test::TempDir dir;
    int loaded = 0;
    constexpr int Rounds = 1000;
    for (int round = 0; round < Rounds; ++round) {
        fixtures::NeBytes bytes = original;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int f = 0; f < flips; ++f) {
            // Mostly the header and tables, where the counts and offsets live; the signature
            // stays, so that every image is read as NE.
            const std::size_t span = random() % 4 == 0 ? bytes.size() : tables;
            const std::size_t at = 0x82 + random() % (span - 0x82);
            bytes[at] = random() % 2 ? static_cast<std::uint8_t>(random())
                                     : static_cast<std::uint8_t>(bytes[at] ^ (1u << (random() % 8)));
        }
        if (random() % 10 == 0) bytes.resize(0x82 + random() % (bytes.size() - 0x82));
        const std::string what = "round " + std::to_string(round);
        test::ScriptedHost host;
        test::LoadResult r = test::LoadFile(test::WriteNe(dir, bytes), host);
        ASSERT_TRUE(r.Opened) << what;
        for (const std::string& m : host.MessageLines())
            EXPECT_TRUE(known.count(m)) << what << ": " << m;
        // Every load that fails says why.
        EXPECT_TRUE(r.Loaded || !host.Messages.empty()) << what;
        if (r.Loaded) ++loaded;
        ExpectWithinCapacities(*r.State, r.Loaded, what);
    }
    // The damage leaves most images loadable, so the header writer sees damaged tables too.
    EXPECT_GT(loaded, Rounds / 2);
}

TEST(NeFuzz, FlippedResourceTablesAndDataReadCleanly) {
    fixtures::NeImage image = fixtures::SampleNe();
    fixtures::NeDialog dialog;
    dialog.Caption = "Sample";
    dialog.Controls = {{1, 0x50010001, 4, 4, 40, 14, 0x80, "", "OK"}, {2, 0x50800080, 4, 20, 40, 12, 0x81, "", ""}};
    image.Resources = {
        {5, "", {{100, "", fixtures::NeDialogTemplate(dialog)}, {0, "ABOUT", fixtures::NeDialogTemplate(dialog)}}},
        {6, "", {{1, "", fixtures::NeStringBlock({"one", "two"})}, {2, "", fixtures::NeStringBlock({"", "x"})}}},
        {0, "WAVE", {{3, "", fixtures::NeBytes(20, 7)}}},
    };
    const fixtures::NeBytes original = fixtures::BuildNe(image);
    const fixtures::NeLayout layout = fixtures::LayOutNe(image);
    test::TempDir dir;
    test::ScriptedHost host;
    test::LoadResult clean = test::LoadFile(test::WriteNe(dir, original), host, LoadMode::HeadersOnly);
    ASSERT_TRUE(clean.Loaded);
    DisassemblyState& s = *clean.State;
    ASSERT_EQ(ReadNeResources(s.Input, s.Image).Tree.Entries.size(), 5u);

    ListingStore st;
    ASSERT_TRUE(AllocateLineArrays(st, host, 0));
    ASSERT_TRUE(CreateWorkingFile(st, {dir.Path().string()}));
    std::mt19937 random(20240611);
    constexpr int Rounds = 2000;
    int decoded = 0;
    for (int round = 0; round < Rounds; ++round) {
        fixtures::NeBytes bytes = original;
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int f = 0; f < flips; ++f) {
            // The table mostly, the data now and then.
            const bool table = random() % 4 != 0;
            const std::size_t from = table ? layout.ResourceTable : layout.ResourceData.front();
            const std::size_t to = table ? layout.ResidentNames : bytes.size();
            const std::size_t at = from + random() % (to - from);
            bytes[at] = random() % 2 ? static_cast<std::uint8_t>(random())
                                     : static_cast<std::uint8_t>(bytes[at] ^ (1u << (random() % 8)));
        }
        if (random() % 10 == 0) bytes.resize(layout.ResourceTable + random() % (bytes.size() - layout.ResourceTable));
        ASSERT_TRUE(OpenInputFile(s.Input, test::WriteNe(dir, bytes)));
        const ResourceSet set = ReadNeResources(s.Input, s.Image);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_LE(set.Tree.Entries.size(), MaxResourceEntries);
        for (const ResourceEntry& e : set.Tree.Entries)
            ASSERT_TRUE(!e.InFile || e.FileOffset < bytes.size());
        decoded += !set.Dialogs.empty() || !set.Strings.empty();
        TruncateListing(st, 0);
        WriteResourceHeader(set, st);
        ASSERT_TRUE(st.WriteOk);
    }
    EXPECT_GT(decoded, Rounds / 2);
    DeleteWorkingFile(st);
}

} // namespace
} // namespace zorbix
