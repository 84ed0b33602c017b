// Damaged resource trees: directories that loop, nest too deep, point outside the object, count
// more entries than they hold or hold too many, and NE tables alike. Each is cut where it goes
// wrong, with what was sound before kept; under the sanitizers they also show that no read leaves
// its data.
#include <gtest/gtest.h>

#include <functional>

#include "analysis/resource_test_support.h"
#include "base/capacities.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeResourceSection;

// Three dialogs, the first in two languages, and a string block: the type directories of
// Dialog and String Table, the language directories of 100, 101, 102 and of block 1.
std::vector<fixtures::PeResource> SoundResources() {
    return {
        {{ResourceTypes::Dialog}, {100}, 0x0409, Bytes(24, 1)},
        {{ResourceTypes::Dialog}, {100}, 0x0407, Bytes(24, 2)},
        {{ResourceTypes::Dialog}, {101}, 0x0409, Bytes(24, 3)},
        {{ResourceTypes::Dialog}, {102}, 0x0409, Bytes(24, 4)},
        {{ResourceTypes::String}, {1}, 0x0409, fixtures::PeStringBlock({u"kept"})},
    };
}

constexpr std::uint32_t Subdirectory = 0x80000000;
constexpr std::uint32_t DirectoryHeader = 16, Entry = 8;

// The data field of entry i of the directory at dir.
std::size_t DataField(std::uint32_t dir, std::uint32_t i) { return dir + DirectoryHeader + Entry * i + 4; }

TEST(PeResourceDamage, DamagedTreesAreCutWhereTheyGoWrong) {
    struct Case {
        const char* Name;
        std::function<void(PeResourceSection&)> Damage;
        ResourceDamage Expected;
        // The resources (indices into SoundResources) still listed.
        std::vector<std::size_t> Kept;
    };
    const Case cases[] = {
        {"a name entry pointing at the root",
         [](PeResourceSection& s) { fixtures::PutU32(s.Data, DataField(s.TypeDirectories[0], 1), Subdirectory); },
         ResourceDamage::Loop,
         {0, 1, 3, 4}},
        {"a name entry pointing at its own directory",
         [](PeResourceSection& s) {
             fixtures::PutU32(s.Data, DataField(s.TypeDirectories[0], 0), Subdirectory | s.TypeDirectories[0]);
         },
         ResourceDamage::Loop,
         {2, 3, 4}},
        {"a language entry pointing at a directory",
         [](PeResourceSection& s) {
             fixtures::PutU32(s.Data, DataField(s.LanguageDirectories[0], 1), Subdirectory | s.TypeDirectories[1]);
         },
         ResourceDamage::TooDeep,
         {0, 2, 3, 4}},
        {"a type entry pointing at a data entry",
         [](PeResourceSection& s) { fixtures::PutU32(s.Data, DataField(0, 0), s.DataEntries[0]); },
         ResourceDamage::Misplaced,
         {4}},
        {"a directory past the object's end",
         [](PeResourceSection& s) {
             fixtures::PutU32(s.Data, DataField(s.TypeDirectories[0], 1), Subdirectory | 0x7FFF0);
         },
         ResourceDamage::Outside,
         {0, 1, 3, 4}},
        {"a data entry past the object's end",
         [](PeResourceSection& s) { fixtures::PutU32(s.Data, DataField(s.LanguageDirectories[1], 0), 0x7FFFFFF0); },
         ResourceDamage::Outside,
         {0, 1, 3, 4}},
        {"a name past the object's end",
         [](PeResourceSection& s) {
             fixtures::PutU32(s.Data, s.TypeDirectories[0] + DirectoryHeader + Entry * 2, 0x80001000);
         },
         ResourceDamage::Outside,
         {0, 1, 2, 4}},
        {"a name longer than the object",
         [](PeResourceSection& s) {
             // The name's count at the end of the data, its characters past it.
             const std::uint32_t at = static_cast<std::uint32_t>(s.Data.size());
             fixtures::PutU16(s.Data, at, 0x7000);
             fixtures::PutU32(s.Data, s.TypeDirectories[0] + DirectoryHeader, 0x80000000 | at);
         },
         ResourceDamage::Outside,
         {2, 3, 4}},
        {"a language directory counting past the object's end",
         [](PeResourceSection& s) { fixtures::PutU16(s.Data, s.LanguageDirectories[3] + 14, 0xFFFF); },
         ResourceDamage::CountTooLarge,
         {0, 1, 2, 3, 4}},
        {"the root counting past the object's end",
         [](PeResourceSection& s) {
             fixtures::PutU16(s.Data, 12, 0xFFFF);
             fixtures::PutU16(s.Data, 14, 0xFFFF);
         },
         ResourceDamage::CountTooLarge,
         {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<fixtures::PeResource> resources = SoundResources();
        PeResourceSection section = fixtures::BuildPeResources(test::ResourceSectionRva, resources);
        c.Damage(section);
        test::LoadedResources r = test::LoadResourceBytes(fixtures::BuildPe(test::ProgramWithResources(section)));
        ASSERT_TRUE(r.Loaded);
        EXPECT_EQ(r.Set.Tree.Damage, c.Expected);
        // The sound resources are listed, each once, with their data; damaged entries may add
        // others only where a count ran on into other bytes.
        for (std::size_t k : c.Kept) {
            const auto same = [&](const ResourceEntry& e) {
                return e.Type == NumberedId(resources[k].Type.Number) &&
                       e.Name == NumberedId(resources[k].Name.Number) && e.Language == resources[k].Language &&
                       e.Size == resources[k].Data.size();
            };
            EXPECT_EQ(std::count_if(r.Set.Tree.Entries.begin(), r.Set.Tree.Entries.end(), same), 1) << k;
        }
        if (c.Expected != ResourceDamage::CountTooLarge) {
            EXPECT_EQ(r.Set.Tree.Entries.size(), c.Kept.size());
        }
        // The string block decodes whenever it is kept.
        const bool stringKept = std::find(c.Kept.begin(), c.Kept.end(), 4u) != c.Kept.end();
        EXPECT_EQ(FindString(r.Set, 0) != nullptr, stringKept);
    }
}

TEST(PeResourceDamage, ARootOutsideEveryObjectGivesNothing) {
    PeResourceSection section = fixtures::BuildPeResources(test::ResourceSectionRva, SoundResources());
    fixtures::PeImage image = test::ProgramWithResources(section);
    image.ResourceDirectoryRva = 0x9000;
    test::LoadedResources r = test::LoadResourceBytes(fixtures::BuildPe(image));
    ASSERT_TRUE(r.Loaded);
    EXPECT_TRUE(r.Set.Tree.Entries.empty());
    EXPECT_EQ(r.Set.Tree.Damage, ResourceDamage::Outside);
}

// Directories that all share one subdirectory multiply the entries a walk would read: the walk
// stops at MaxResourceEntries entries read, having listed what it read, in bounded time.
TEST(PeResourceDamage, SharedDirectoriesStopAtTheEntryLimit) {
    constexpr std::uint32_t Names = 40000;
    Bytes b;
    // Root: one type; its directory: Names names, all pointing at one language directory with one
    // data entry.
    const std::uint32_t typeDir = DirectoryHeader + Entry;
    const std::uint32_t languageDir = typeDir + DirectoryHeader + Entry * Names;
    const std::uint32_t dataEntry = languageDir + DirectoryHeader + Entry;
    fixtures::PutU16(b, 14, 1);
    fixtures::PutU32(b, DirectoryHeader, ResourceTypes::Data);
    fixtures::PutU32(b, DirectoryHeader + 4, Subdirectory | typeDir);
    fixtures::PutU16(b, typeDir + 14, static_cast<std::uint16_t>(Names));
    for (std::uint32_t n = 0; n < Names; ++n) {
        fixtures::PutU32(b, typeDir + DirectoryHeader + Entry * n, n + 1);
        fixtures::PutU32(b, typeDir + DirectoryHeader + Entry * n + 4, Subdirectory | languageDir);
    }
    fixtures::PutU16(b, languageDir + 14, 1);
    fixtures::PutU32(b, languageDir + DirectoryHeader, 0x0409);
    fixtures::PutU32(b, languageDir + DirectoryHeader + 4, dataEntry);
    fixtures::PutU32(b, dataEntry, test::ResourceSectionRva);
    fixtures::PutU32(b, dataEntry + 4, 16);
    PeResourceSection section;
    section.Data = b;
    test::LoadedResources r = test::LoadResourceBytes(fixtures::BuildPe(test::ProgramWithResources(section)));
    ASSERT_TRUE(r.Loaded);
    EXPECT_EQ(r.Set.Tree.Damage, ResourceDamage::TooMany);
    // One entry for the type, then two for each name: its own and its language's.
    EXPECT_EQ(r.Set.Tree.Entries.size(), (MaxResourceEntries - 1) / 2);
    EXPECT_EQ(r.Set.Tree.Entries.back().Name, NumberedId(static_cast<std::uint16_t>(r.Set.Tree.Entries.size())));
}

// NE: the alignment shift, then type records (type, count, 4 bytes) each followed by name
// records of 12 bytes (offset, length, flags, id, 4 bytes).
TEST(NeResourceDamage, DamagedTablesAreCutWhereTheyGoWrong) {
    struct Case {
        const char* Name;
        std::function<void(Bytes&, std::uint32_t table, std::uint32_t end)> Damage;
        ResourceDamage Expected;
        std::size_t Kept;
        std::size_t InFile;
    };
    // Two string blocks and a named resource of a named type; the table runs from table to end.
    const auto typeRecord = [](std::uint32_t table, int type) { return table + 2 + (type == 0 ? 0 : 8 + 2 * 12); };
    const Case cases[] = {
        {"a count past the table's end",
         [&](Bytes& b, std::uint32_t table, std::uint32_t) { fixtures::PutU16(b, typeRecord(table, 1) + 2, 0x4000); },
         ResourceDamage::CountTooLarge, 3, 3},
        {"a name outside the table",
         [&](Bytes& b, std::uint32_t table, std::uint32_t) {
             fixtures::PutU16(b, typeRecord(table, 1) + 8 + 6, 0x7000);
         },
         ResourceDamage::Outside, 2, 2},
        {"a named type outside the table",
         [&](Bytes& b, std::uint32_t table, std::uint32_t) { fixtures::PutU16(b, typeRecord(table, 1), 0x7000); },
         ResourceDamage::Outside, 2, 2},
        {"no end to the types",
         [&](Bytes& b, std::uint32_t table, std::uint32_t end) {
             // The zero type after the records turned into a type without resources, and the names
             // after it into records up to the table's end.
             const std::uint32_t last = typeRecord(table, 1) + 8 + 12;
             fixtures::PutU16(b, last, 0x8003);
             fixtures::PutU16(b, last + 2, 0);
             for (std::uint32_t at = last + 4; at < end; ++at)
                 b.at(at) = 0x11;
         },
         ResourceDamage::Outside, 3, 3},
        {"data past the end of the file",
         [&](Bytes& b, std::uint32_t table, std::uint32_t) { fixtures::PutU16(b, table + 2 + 8, 0xFFF0); },
         ResourceDamage::None, 3, 2},
        {"a shift past any file", [&](Bytes& b, std::uint32_t table, std::uint32_t) { fixtures::PutU16(b, table, 31); },
         ResourceDamage::None, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::NeImage image = fixtures::SampleNe();
        image.Resources = {
            {ResourceTypes::String,
             "",
             {{1, "", fixtures::NeStringBlock({"one"})}, {2, "", fixtures::NeStringBlock({"two"})}}},
            {0, "WAVE", {{0, "CHIME", Bytes(40, 0x77)}}},
        };
        Bytes bytes = fixtures::BuildNe(image);
        const fixtures::NeLayout layout = fixtures::LayOutNe(image);
        c.Damage(bytes, layout.ResourceTable, layout.ResidentNames);
        test::LoadedResources r = test::LoadResourceBytes(bytes);
        ASSERT_TRUE(r.Loaded);
        EXPECT_EQ(r.Set.Tree.Damage, c.Expected);
        EXPECT_EQ(r.Set.Tree.Entries.size(), c.Kept);
        EXPECT_EQ(std::count_if(r.Set.Tree.Entries.begin(), r.Set.Tree.Entries.end(),
                                [](const ResourceEntry& e) { return e.InFile; }),
                  static_cast<std::ptrdiff_t>(c.InFile));
    }
}

} // namespace
} // namespace zorbix
