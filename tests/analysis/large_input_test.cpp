// Inputs of about 4 GB and more, as sparse files that cost no disk: every size is 64-bit on its
// way from the file to the code the walk gets, nothing wraps at 2^32, and code past what a walk
// can take is cut with a message. Only the tables are loaded; the code is mapped, not walked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fixtures/pe_builder.h"
#include "support/load_helper.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

constexpr std::uint64_t GB4 = 1ull << 32;

// A file of size bytes that starts with head and holds zeros after it, none of them on disk.
std::string SparseFile(const test::TempDir& dir, const std::string& name, const fixtures::Bytes& head,
                       std::uint64_t size) {
    const std::string path = dir.Write(name, head);
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    return path;
}

struct Loaded {
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    test::ScriptedHost Host;
    bool Ok = false;
    ~Loaded() { ReleaseAll(*State); }
};

std::unique_ptr<Loaded> LoadTables(const std::string& path) {
    auto l = std::make_unique<Loaded>();
    l->Ok = OpenInputFile(l->State->Input, path) && test::LoadOpened(*l->State, l->Host, LoadMode::HeadersOnly);
    return l;
}

std::string CutMessage(std::uint64_t past) {
    return "Orlenix Message: The Code of This File Is Larger Than a Listing Can Hold: the " + std::to_string(past) +
           " Bytes Past Its First 4294967040 Bytes Are Not Disassembled";
}

// A raw binary taken from its start: the code is the whole file, up to what a walk takes.
TEST(LargeInput, RawFilesOfFourGigabytesAndMoreKeepTheirSizes) {
    test::TempDir dir;
    struct Case {
        std::uint64_t FileSize;
        std::uint32_t CodeSize, Walked; // the header's code size, the bytes the walk gets
    };
    // Below and at the old wrap of the buffer's size, past 4 GB, at the walk's limit.
    const Case cases[] = {
        {GB4 - 65, 0xFFFFFFBF, 0xFFFFFF00},
        {GB4 - 64, 0xFFFFFFC0, 0xFFFFFF00},
        {GB4 + 4096, 0xFFFFFFFF, 0xFFFFFF00},
        {0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.FileSize) + " bytes");
        auto l = LoadTables(SparseFile(dir, "big.bin", {0x90}, c.FileSize));
        ASSERT_TRUE(l->Ok) << testing::PrintToString(l->Host.MessageLines());
        const ImageTables& image = l->State->Image;
        EXPECT_EQ(image.CodeSize, c.CodeSize);
        EXPECT_EQ(image.RawImageSize, c.Walked);
        EXPECT_EQ(l->State->Input.FileBufferSize, std::uint64_t{c.Walked} + 64);
        const std::uint64_t past = c.FileSize > 0xFFFFFF00 ? c.FileSize - 0xFFFFFF00 : 0;
        EXPECT_EQ(l->Host.MessageLines(),
                  past ? std::vector<std::string>{CutMessage(past)} : std::vector<std::string>{});
        // The walk's code, mapped whole: its first and last bytes are there.
        InputData& in = l->State->Input;
        ASSERT_TRUE(OpenCodeRegion(in, image.CodeFileOffset, image.RawImageSize));
        ASSERT_EQ(in.CodeRegion.Size(), c.Walked);
        EXPECT_EQ(in.CodeRegion.Data()[0], 0x90);
        EXPECT_EQ(in.CodeRegion.Data()[c.Walked - 1], 0);
        EXPECT_FALSE(in.CodeRegion.Lost());
    }
}

// A PE image whose code objects together pass 2^32 bytes: the line arrays are sized from their
// 64-bit sum (it wrapped to 0x200 bytes), the buffer from the 64-bit image size.
TEST(LargeInput, CodeObjectsNearFourGigabytesAreSizedIn64Bits) {
    test::TempDir dir;
    fixtures::PeImage image;
    image.EntryPointRva = 0x1000;
    image.Sections.push_back(
        {".text", 0x1000, fixtures::PeCode, fixtures::Bytes(16, 0xC3), 0xFFFFFE00, 0xFFFFFE00, 0x400});
    // The second object's bytes lie early in the file: PE offsets are 32-bit.
    image.Sections.push_back({".text2", 0x2000, fixtures::PeCode, fixtures::Bytes(16, 0xC3), 0x600, 0x600, 0x200});
    const std::uint64_t fileSize = 0x400 + std::uint64_t{0xFFFFFE00};
    const fixtures::Bytes head = fixtures::BuildPe(image);
    auto l = LoadTables(SparseFile(dir, "big.exe", head, fileSize));
    ASSERT_TRUE(l->Ok) << testing::PrintToString(l->Host.MessageLines());
    const DisassemblyState& s = *l->State;
    EXPECT_EQ(s.Image.CodeSize, 0xFFFFFE00u);
    EXPECT_EQ(s.Image.SecondCodeSize, 0x600u);
    EXPECT_EQ(s.Image.RawImageSize, 0xFFFFFF00u);
    EXPECT_EQ(s.Input.FileBufferSize, 0xFFFFFF00ull + 64);
    // Five bytes of budget per code byte, as far as 32-bit offsets reach, eight per line.
    EXPECT_EQ(s.Listing.MaxLines, 0xFFFFFFF8u / 8);
    EXPECT_EQ(l->Host.MessageLines(), std::vector<std::string>{CutMessage(0xFFFFFE00ull + 0x600 - 0xFFFFFF00)});
}

} // namespace
} // namespace zorbix
