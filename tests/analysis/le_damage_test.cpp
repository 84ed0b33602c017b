// Damaged LE headers and object tables: the load fails cleanly or takes what the file holds,
// and never sizes anything from more than the file can supply.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "analysis/le_reader.h"
#include "analysis/le_test_support.h"

namespace zorbix {
namespace {

using fixtures::BuildLe;
using fixtures::Bytes;
using fixtures::DriverWithThreeObjects;
using fixtures::LayoutOf;
using fixtures::LeImage;
using fixtures::PutU32;
using test::IndexOf;
using test::LoadedLe;

constexpr std::uint32_t Nh = 0x80; // the driver's new header
// The driver's pages start at file offset 0x200 and fill 0x8000 bytes: eight pages of 0x1000, as
// its objects have 2, 5 and 1 pages. The file ends with them, at 0x8200.
constexpr std::uint32_t DriverPages = 0x200, DriverRegion = 0x8000;

// Counts the lines that begin with "Object" and hold the table name label; ExpectSoundLoad expects
// one for each object read.
std::size_t CountTableNameLines(const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Object", 0) == 0 && l.find(" Table Name: ") != std::string::npos;
    }));
}

// What holds after any load of an LE file, damaged or not.
void ExpectSoundLoad(LoadedLe& le, const std::string& what) {
    DisassemblyState& s = le.State();
    // A refused load has no image to check, so tests that expect success must check Loaded
    // themselves.
    if (!le.Result.Loaded) return;
    ASSERT_TRUE(s.Image.IsLE) << what;
    EXPECT_LE(s.Image.LeObjectCount, MaxLeObjects) << what;
    // A code offset at or past the end of the file leaves 0 bytes; a plain subtraction would wrap
    // to a huge size and let the next check pass.
    const std::uint64_t available =
        s.Image.CodeFileOffset < s.Input.InputFileSize ? s.Input.InputFileSize - s.Image.CodeFileOffset : 0;
    EXPECT_LE(s.Image.CodeSize, available) << what;
    EXPECT_EQ(s.Image.RawImageSize, s.Image.CodeSize) << what;
    // The buffer may keep its detection size or hold the code plus 64 bytes. The 64-bit constant
    // keeps that sum from wrapping for a code size near 2^32.
    EXPECT_LE(s.Input.FileBufferSize, std::max<std::uint64_t>(DetectionBufferSize, s.Image.CodeSize + 64ull)) << what;
    const std::vector<std::string> lines = le.Lines();
    ASSERT_FALSE(lines.empty()) << what;
    EXPECT_EQ(lines[0].rfind("Disassembly of Linear Executable (LE) File: ", 0), 0u) << what;
    EXPECT_EQ(CountTableNameLines(lines), s.Image.LeObjectCount) << what;
}

// Every size keeps the two signature bytes at Nh, so the file is still recognised as LE and fails
// with the LE message. The failed load must leave neither the LE flag nor any listing lines
// behind.
TEST(LeDamage, HeaderCutShortCannotBeRead) {
    for (std::uint32_t size : {Nh + 2, Nh + 0x80, Nh + 171}) {
        Bytes image = BuildLe(DriverWithThreeObjects());
        image.resize(size);
        LoadedLe le(image);
        EXPECT_FALSE(le.Result.Loaded) << size;
        EXPECT_EQ(le.Host.MessageLines(), std::vector<std::string>{"Orlenix Message: LE File Cannot Be Read"}) << size;
        EXPECT_FALSE(le.State().Image.IsLE) << size;
        EXPECT_EQ(le.State().Listing.LineCount, 0u) << size;
    }
}

TEST(LeDamage, ObjectTableRunningPastTheFileKeepsTheWholeRecords) {
    struct Case {
        const char* Name;
        std::uint32_t Count; // the header's object count
        std::uint32_t CutBy; // bytes cut off the end of the file
        std::uint32_t Read;  // records read and listed
    };
    // A record takes 24 bytes, so three take 72. Cutting 1 byte leaves 71 and two whole records,
    // cutting 30 leaves 42 and one, and cutting 49 leaves 23 and none.
    const Case cases[] = {
        {"count larger than the table", 5, 0, 3},
        {"last record cut", 3, 1, 2},
        {"two records cut", 12, 30, 1},
        {"no whole record", 3, 3 * 24 - 23, 0},
    };
    for (const Case& c : cases) {
        LeImage image = DriverWithThreeObjects();
        // With the table at the end of the file, the bytes cut off below come from its last
        // records and not from the pages.
        image.ObjectTableLast = true;
        image.ObjectCount = c.Count;
        Bytes bytes = BuildLe(image);
        bytes.resize(bytes.size() - c.CutBy);
        LoadedLe le(bytes);
        ASSERT_TRUE(le.Result.Loaded) << c.Name;
        ExpectSoundLoad(le, c.Name);
        DisassemblyState& s = le.State();
        EXPECT_EQ(s.Image.LeObjectCount, c.Read) << c.Name;
        const std::vector<std::string> lines = le.Lines();
        EXPECT_EQ(CountTableNameLines(lines), c.Read) << c.Name;
        char objects[80];
        // The listing shows the count as the header states it, even when fewer records were read.
        std::snprintf(objects, sizeof objects, "Number of Objects = %08X, Object Table Offset = %08X", c.Count,
                      LayoutOf(image).ObjectTable);
        EXPECT_LT(IndexOf(lines, objects), lines.size()) << c.Name;
        // The region covers the pages of the objects read.
        const std::uint32_t pages[] = {2, 5, 1};
        // Three records give 8 pages or 0x8000 bytes, two give 0x7000, one gives 0x2000 and none
        // gives 0.
        std::uint32_t size = 0;
        for (std::uint32_t i = 0; i < c.Read; ++i)
            size += pages[i] * 0x1000;
        EXPECT_EQ(s.Image.CodeSize, size) << c.Name;
    }
}

TEST(LeDamage, SizesAreCutToWhatTheFileHolds) {
    struct Case {
        const char* Name;
        std::function<void(Bytes&)> Damage;
        std::uint32_t CodeFileOffset, CodeSize;
        std::uint32_t Offsets[3];
    };
    const std::uint32_t none = NoLeObjectStart;
    // File offset of a field in object record i: the table lies 0xC4 bytes after the new header.
    // Field 12 is the page table index and field 16 the page count, so object(1, 12) is 0x168.
    auto object = [](std::uint32_t i, std::uint32_t field) { return Nh + 0xC4 + 24 * i + field; };
    // An object's expected start is (index - 1) * page size; the driver's indexes 1, 3 and 8 give
    // 0, 0x2000 and 0x7000. Index 0 and a start past 32 bits give none: with page size 0x80000000,
    // index 3 would start at 2^32. In the last case 0x00100000 pages of 0x1000 bytes make exactly
    // 2^32, which must be cut to the file's 0x8000 and not wrap to 0.
    const Case cases[] = {
        {"huge page size and page counts",
         [&](Bytes& b) {
             PutU32(b, Nh + 0x28, 0xFFFFFFFF);
             for (std::uint32_t i = 0; i < 3; ++i)
                 PutU32(b, object(i, 16), 0xFFFFFFFF);
         },
         DriverPages,
         DriverRegion,
         {0, none, none}},
        {"page size 0x80000000, index 3 lies past 32 bits",
         [&](Bytes& b) { PutU32(b, Nh + 0x28, 0x80000000); },
         DriverPages,
         DriverRegion,
         {0, none, none}},
        {"page size 0", [&](Bytes& b) { PutU32(b, Nh + 0x28, 0); }, DriverPages, 0, {0, 0, 0}},
        {"page table index 0",
         [&](Bytes& b) { PutU32(b, object(1, 12), 0); },
         DriverPages,
         DriverRegion,
         {0, none, 0x7000}},
        {"huge page table index",
         [&](Bytes& b) { PutU32(b, object(0, 12), 0xFFFFFFFF); },
         DriverPages,
         DriverRegion,
         {none, 0x2000, 0x7000}},
        {"data pages past the end",
         [&](Bytes& b) { PutU32(b, Nh + 0x80, 0xFFFFFFF0); },
         0xFFFFFFF0,
         0,
         {0, 0x2000, 0x7000}},
        {"data pages at the last byte",
         [&](Bytes& b) { PutU32(b, Nh + 0x80, DriverPages + DriverRegion - 1); },
         DriverPages + DriverRegion - 1,
         1,
         {0, 0x2000, 0x7000}},
        {"page counts beyond the file",
         [&](Bytes& b) { PutU32(b, object(2, 16), 0x00100000); },
         DriverPages,
         DriverRegion,
         {0, 0x2000, 0x7000}},
    };
    for (const Case& c : cases) {
        Bytes bytes = BuildLe(DriverWithThreeObjects());
        c.Damage(bytes);
        LoadedLe le(bytes);
        ASSERT_TRUE(le.Result.Loaded) << c.Name;
        ExpectSoundLoad(le, c.Name);
        DisassemblyState& s = le.State();
        // The offset is kept as the header gives it, even past the end of the file; only the size
        // is cut. From 0x81FF, the last byte, a size of 1 is left.
        EXPECT_EQ(s.Image.CodeFileOffset, c.CodeFileOffset) << c.Name;
        EXPECT_EQ(s.Image.CodeSize, c.CodeSize) << c.Name;
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(s.Image.LeObjectDataOffset[i], c.Offsets[i]) << c.Name << " " << i;
    }
}

TEST(LeDamage, ObjectTableOffsetsThatPointNowhere) {
    struct Case {
        std::uint32_t TableOffset; // as stored, relative to the new header
        std::uint32_t Count;
        const char* Line;
        std::uint32_t Read;
    };
    // The listed offset is the stored one plus 0x80, summed in 64 bits: 0xFFFFFFFF gives the nine
    // digits 10000007F. Offset 0 puts the table on the header itself, where the file has room for
    // over a thousand records, yet reading stops at 10.
    const Case cases[] = {
        {0xFFFFFFFF, 3, "Number of Objects = 00000003, Object Table Offset = 10000007F", 0},
        {0x7FFFFFFF, 0xFFFFFFFF, "Number of Objects = FFFFFFFF, Object Table Offset = 8000007F", 0},
        {0, 0xFFFFFFFF, "Number of Objects = FFFFFFFF, Object Table Offset = 00000080", 10}, // header bytes as records
        {0, 0, "Number of Objects = 00000000, Object Table Offset = 00000080", 0},
    };
    for (const Case& c : cases) {
        Bytes bytes = BuildLe(DriverWithThreeObjects());
        PutU32(bytes, Nh + 0x40, c.TableOffset);
        PutU32(bytes, Nh + 0x44, c.Count);
        LoadedLe le(bytes);
        ASSERT_TRUE(le.Result.Loaded) << c.Line;
        ExpectSoundLoad(le, c.Line);
        EXPECT_EQ(le.State().Image.LeObjectCount, c.Read) << c.Line;
        const std::vector<std::string> lines = le.Lines();
        EXPECT_LT(IndexOf(lines, c.Line), lines.size()) << c.Line;
    }
}

// The counterpart of HeaderCutShortCannotBeRead: once the header is whole the load succeeds
// without a message, though its object count promises records that the file does not hold.
TEST(LeDamage, HeaderThatEndsTheFileLoadsWithoutObjects) {
    Bytes bytes = BuildLe(DriverWithThreeObjects());
    bytes.resize(Nh + LeHeaderSize);
    LoadedLe le(bytes);
    ASSERT_TRUE(le.Result.Loaded);
    ExpectSoundLoad(le, "header only");
    EXPECT_EQ(le.State().Image.LeObjectCount, 0u);
    EXPECT_EQ(le.State().Image.CodeSize, 0u);
    EXPECT_TRUE(le.Host.Messages.empty());
}

// Random byte changes in the headers and tables of the driver, and extreme values in every
// header field: every load must end cleanly with the invariants above.
TEST(LeDamage, RandomlyDamagedDriversLoadCleanly) {
    LeImage image = DriverWithThreeObjects();
    image.PageSize = 0x100; // small pages keep each file small
    const Bytes original = BuildLe(image);
    // Random changes fall below this offset, so they hit the headers and tables and never the
    // pages.
    const std::uint32_t tablesEnd = LayoutOf(image).DataPages;
    // The signatures and the new header offset stay, so every image is read as LE.
    auto keeps = [](std::uint32_t at) { return at < 2 || (at >= 0x3C && at < 0x40) || at == Nh || at == Nh + 1; };

    // The fixed seed repeats the same damage on every run, so the round number in a failure is
    // enough to find its file again.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Bytes bytes = original;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < changes; ++k) {
            std::uint32_t at = static_cast<std::uint32_t>(random() % tablesEnd);
            // The XOR value is 1 to 255, never 0, so each change alters its byte. A hit on a kept
            // position is skipped, and the round then has fewer changes.
            if (!keeps(at)) bytes[at] ^= static_cast<std::uint8_t>(1 + random() % 255);
        }
        // Every third round also shortens the file, but never into the header, because a cut
        // header would make the load fail and the check below expects success.
        if (round % 3 == 0) bytes.resize(Nh + LeHeaderSize + random() % (bytes.size() - Nh - LeHeaderSize));
        LoadedLe le(bytes);
        EXPECT_TRUE(le.Result.Loaded) << round;
        ExpectSoundLoad(le, "round " + std::to_string(round));
    }

    const std::uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    // Starting at 0x08 leaves the signature alone. Each file has a single field overwritten, so a
    // failure points to one field and one value.
    for (std::uint32_t field = 0x08; field < LeHeaderSize; field += 4) {
        for (std::uint32_t v : extremes) {
            Bytes bytes = original;
            PutU32(bytes, Nh + field, v);
            LoadedLe le(bytes);
            ASSERT_TRUE(le.Result.Loaded) << std::hex << field << " " << v;
            ExpectSoundLoad(le, "field " + std::to_string(field));
        }
    }
}

} // namespace
} // namespace zorbix
