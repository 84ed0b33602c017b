// A program that changes while it is read: cut (its mapped pages lost under the walk, on the
// walk's threads too) or lengthened. The load never crashes, makes no listing of it and says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "support/load_helper.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

// A host that changes the file as the walk begins, once: the code is mapped by then.
class ChangingHost : public test::ScriptedHost {
  public:
    std::function<void()> Change;
    void ProgressBegin() override {
        test::ScriptedHost::ProgressBegin();
        if (Change) std::exchange(Change, {})();
    }
};

std::vector<unsigned char> RandomCode(std::size_t size) {
    std::mt19937 random(7);
    std::vector<unsigned char> code(size);
    for (unsigned char& b : code)
        b = static_cast<unsigned char>(random());
    return code;
}

TEST(ChangedInput, AProgramChangedWhileItIsReadHasNoListingAndSaysSo) {
    constexpr std::size_t Size = 1 << 20;
    struct Case {
        const char* What;
        bool SixteenBit;
        FlatWalkPlan Plan;
        std::uint64_t SizeAfter;
    };
    const Case cases[] = {
        {"cut to nothing, 32-bit", false, {.Threads = 1}, 0},
        {"cut in half, 32-bit", false, {.Threads = 1}, Size / 2 + 123},
        {"cut in half, on four threads", false, {.Threads = 4, .ChunkBytes = 64 * 1024}, Size / 2 + 123},
        {"cut to nothing, on four threads", false, {.Threads = 4, .ChunkBytes = 64 * 1024}, 0},
        {"cut in half, 16-bit", true, {}, Size / 2 + 123},
        {"lengthened", false, {.Threads = 1}, Size + 4096},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = dir.Write("code.bin", RandomCode(Size));
        auto s = std::make_unique<DisassemblyState>();
        ChangingHost host;
        host.DialogEntries.push_back(RawBinaryDialogData{"0", c.SixteenBit});
        host.Change = [&] { ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.SizeAfter)), 0); };
        ASSERT_TRUE(OpenInputFile(s->Input, path));
        EXPECT_FALSE(test::LoadOpened(*s, host, LoadMode::Full, c.Plan));
        EXPECT_FALSE(host.Change); // the walk began
        ASSERT_FALSE(host.Messages.empty());
        EXPECT_EQ(host.MessageLines().back(), "Orlenix Message: File code.bin Changed While It Was Read: It Held " +
                                                  std::to_string(Size) + " Bytes When It Was Opened and Holds " +
                                                  std::to_string(c.SizeAfter) + " Bytes Now");
        EXPECT_EQ(s->Input.CodeRegion.Size(), 0u); // the mapping went with the walk
        ReleaseAll(*s);
    }
}

// The same file left alone lists, and its mapping goes with the walk too.
TEST(ChangedInput, AProgramLeftAloneLists) {
    test::TempDir dir;
    const std::string path = dir.Write("code.bin", RandomCode(1 << 20));
    auto s = std::make_unique<DisassemblyState>();
    test::ScriptedHost host;
    host.DialogEntries.push_back(RawBinaryDialogData{"0", false});
    ASSERT_TRUE(OpenInputFile(s->Input, path));
    EXPECT_TRUE(test::LoadOpened(*s, host, LoadMode::Full, {.Threads = 4, .ChunkBytes = 64 * 1024}));
    EXPECT_TRUE(host.Messages.empty()) << testing::PrintToString(host.MessageLines());
    EXPECT_EQ(s->Input.CodeRegion.Size(), 0u);
    ReleaseAll(*s);
}

} // namespace
} // namespace zorbix
