// The resource directory of PE images and the resource table of NE images, read into one list:
// types, names and languages by number and by name, where the data lies in the file.
#include <gtest/gtest.h>

#include "analysis/resource_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeResource;

// Small PE and NE images are put together by the fixture builders, written to a file and loaded,
// and the flat entry list that results is compared with what went in. The builders also report
// where they placed each resource, so expected offsets come from them and not from fixed numbers.
// One PE test uses these positions to overwrite data entries before the image is built. Named and
// NumberedId make the two forms of id that the entries are compared with.
ResourceId Named(const char16_t* name) { return NamedId(name); }

TEST(PeResourceTree, ListsTypesNamesAndLanguagesWithTheirPlaceInTheFile) {
    // The order here differs from the order expected in the tree, so a reader that merely kept the
    // input order would fail.
    const std::vector<PeResource> resources = {
        {{ResourceTypes::Dialog}, {100}, 0x0409, Bytes(40, 0xD1)},
        {{ResourceTypes::Dialog}, {100}, 0x0407, Bytes(44, 0xD2)},
        {{ResourceTypes::Dialog}, {0, u"ABOUT"}, 0x0409, Bytes(12, 0xD3)},
        {{0, u"PNG"}, {0, u"LOGO"}, 0x0000, Bytes(7, 0xA0)},
        {{ResourceTypes::Manifest}, {1}, 0x0409, Bytes(3, 'x')},
    };
    const fixtures::PeResourceSection section = fixtures::BuildPeResources(test::ResourceSectionRva, resources);
    test::LoadedResources r = test::LoadResourceBytes(fixtures::BuildPe(test::ProgramWithResources(section)));
    ASSERT_TRUE(r.Loaded);
    const ImageTables& image = r.File->S().Image;
    EXPECT_EQ(image.ResourceDirectoryRva, test::ResourceSectionRva);
    // The resource section follows the two objects of the small program, so it is the third, at
    // index 2.
    const std::uint32_t sectionOffset = image.ObjectTable[2].RawOffset;

    // Named entries come first in each directory, as the builder writes them.
    const struct {
        ResourceId Type, Name;
        std::uint16_t Language;
        // Index into resources, linking a row to its data: the first row expects resource 3, the
        // PNG. The two rows for dialog 100 show that languages keep the order given, 0x0409 before
        // 0x0407, and are not sorted.
        std::size_t Resource;
    } expected[] = {
        {Named(u"PNG"), Named(u"LOGO"), 0x0000, 3},
        {NumberedId(ResourceTypes::Dialog), Named(u"ABOUT"), 0x0409, 2},
        {NumberedId(ResourceTypes::Dialog), NumberedId(100), 0x0409, 0},
        {NumberedId(ResourceTypes::Dialog), NumberedId(100), 0x0407, 1},
        {NumberedId(ResourceTypes::Manifest), NumberedId(1), 0x0409, 4},
    };
    const std::vector<ResourceEntry>& entries = r.Set.Tree.Entries;
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const ResourceEntry& e = entries[i];
        EXPECT_EQ(e.Type, expected[i].Type);
        EXPECT_EQ(e.Name, expected[i].Name);
        EXPECT_EQ(e.Language, expected[i].Language);
        // The RVA and the file offset share one distance from the section's start. Data 0x100
        // bytes into the section would be at RVA 0x3100 and at the section's raw offset plus
        // 0x100.
        EXPECT_EQ(e.DataRva, test::ResourceSectionRva + section.DataOffsets[expected[i].Resource]);
        EXPECT_EQ(e.FileOffset, sectionOffset + section.DataOffsets[expected[i].Resource]);
        EXPECT_EQ(e.Size, resources[expected[i].Resource].Data.size());
        EXPECT_TRUE(e.InFile);
    }
    EXPECT_EQ(r.Set.Tree.Damage, ResourceDamage::None);
}

// Data entries may point at any RVA: in another object's raw data it is in the file, in an
// object's memory only (as packed programs keep it) or in no object it is not.
TEST(PeResourceTree, DataElsewhereIsFoundThroughTheObjectTable) {
    fixtures::PeResourceSection section =
        fixtures::BuildPeResources(test::ResourceSectionRva, {{{ResourceTypes::Data}, {1}, 0, Bytes(4, 1)},
                                                              {{ResourceTypes::Data}, {2}, 0, Bytes(4, 2)},
                                                              {{ResourceTypes::Data}, {3}, 0, Bytes(4, 3)}});
    // DataEntries gives each data entry's position in the section, and the RVA is its first field.
    // The change must come before ProgramWithResources takes over the section's bytes, or the
    // image would keep the old RVAs.
    fixtures::PutU32(section.Data, section.DataEntries[0], 0x2008); // 8 bytes into ".data"
    fixtures::PutU32(section.Data, section.DataEntries[1], 0x2800); // past its raw data, within its memory
    fixtures::PutU32(section.Data, section.DataEntries[2], 0x9000); // in no object
    fixtures::PeImage image = test::ProgramWithResources(section);
    // Makes ".data" reach from 0x2000 to 0x2FFF in memory while its raw data stays short, which
    // puts 0x2800 inside the object but outside the file.
    image.Sections[1].VirtualSize = 0x1000;
    test::LoadedResources r = test::LoadResourceBytes(fixtures::BuildPe(image));
    ASSERT_TRUE(r.Loaded);
    const std::vector<ResourceEntry>& entries = r.Set.Tree.Entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].InFile);
    EXPECT_EQ(entries[0].FileOffset, r.File->S().Image.ObjectTable[1].RawOffset + 8u);
    EXPECT_FALSE(entries[1].InFile);
    EXPECT_FALSE(entries[2].InFile);
    // The size comes from the data entry itself, so it is kept even when no object holds the data.
    EXPECT_EQ(entries[2].Size, 4u);
    // Data outside the file is marked on its entry alone and does not count as damage to the tree.
    EXPECT_EQ(r.Set.Tree.Damage, ResourceDamage::None);
}

TEST(PeResourceTree, AnImageWithoutResourcesHasNone) {
    test::LoadedResources r = test::LoadResourceBytes(fixtures::BuildPe(test::SmallProgram()));
    ASSERT_TRUE(r.Loaded);
    EXPECT_TRUE(r.Set.Tree.Entries.empty());
    // Having no resource directory is a normal state, told apart from a directory that cannot be
    // read.
    EXPECT_EQ(r.Set.Tree.Damage, ResourceDamage::None);
}

TEST(NeResourceTable, ListsNumberedAndNamedResourcesAtTheirShiftedOffsets) {
    fixtures::NeImage image = fixtures::SampleNe();
    // Offsets and lengths in the table are counted in units of 1 << 5 = 32 bytes.
    image.ResourceShift = 5;
    // An empty string beside a number means the id is that number; a text with 0 before it means a
    // named id.
    image.Resources = {
        {ResourceTypes::String, "", {{2, "", fixtures::NeStringBlock({"a"})}, {5, "", Bytes(3, 0x55)}}},
        {0, "WAVE", {{0, "CHIME", Bytes(40, 0x77)}}},
    };
    // Laid out from the same image that BuildNe writes, so its offsets are the ones the file has.
    // The shift and the resources must be set before this.
    const fixtures::NeLayout layout = fixtures::LayOutNe(image);
    test::LoadedResources r = test::LoadResourceBytes(fixtures::BuildNe(image));
    ASSERT_TRUE(r.Loaded);
    const std::vector<ResourceEntry>& entries = r.Set.Tree.Entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Type, NumberedId(ResourceTypes::String));
    EXPECT_EQ(entries[0].Name, NumberedId(2));
    EXPECT_EQ(entries[1].Name, NumberedId(5));
    EXPECT_EQ(entries[2].Type, Named(u"WAVE"));
    EXPECT_EQ(entries[2].Name, Named(u"CHIME"));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].FileOffset, layout.ResourceData[i]);
        EXPECT_TRUE(entries[i].InFile);
        EXPECT_EQ(entries[i].Size % 32, 0u); // lengths count alignment units
    }
    // The 40 bytes of CHIME need two units, so the table can only say 64. In the same way the 3
    // bytes of resource 5 are listed as 32.
    EXPECT_EQ(entries[2].Size, 64u);
    EXPECT_EQ(r.Set.Tree.Damage, ResourceDamage::None);
    EXPECT_EQ(r.Set.Format, ResourceFormat::Ne);
}

} // namespace
} // namespace zorbix
