// The chunk scheduler on its own, with a walk of made-up code whose instructions take one to
// three bytes: chunks that begin inside an instruction walk out of step until they meet the
// walk before them, and the join makes of them the listing the walk in order makes.
#include "listing/chunk_scheduler.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/state.h"
#include "support/load_helper.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

// The length of the instruction at index: one to three bytes, by a fixed pattern.
std::uint32_t LengthAt(std::uint32_t index) { return 1 + (index * 2654435761u >> 7) % 3; }

std::string LineAt(std::uint32_t index) { return "instruction at " + std::to_string(index); }

// Walks the made-up code as the flat walk walks real code, and notes which chunk starts it was
// asked for and on which threads.
class MadeUpWalker final : public ChunkWalker {
  public:
    MadeUpWalker(WalkRecords& s, std::uint32_t length) : S(s), Length(length) {}

    bool Walk(WalkChunk& chunk, const LineTop& from, const WalkChunk* meet, ChunkStrings strings) const override {
        {
            std::lock_guard lock(Mutex);
            Starts.insert(from.Index);
            Threads.insert(std::this_thread::get_id());
        }
        const std::uint32_t stopAt = chunk.StopAt;
        if (!PrepareChunk(chunk, S.Listing.Kind, stopAt - std::min(stopAt, from.Index) + 16, strings, S.Strings))
            return false;
        chunk.StopAt = stopAt;
        std::uint32_t index = from.Index;
        std::size_t j = 0;
        for (;;) {
            chunk.Tops.push_back({index, chunk.Listing.LineCount, 0, index, from.State});
            if (index >= Length || index >= chunk.StopAt || ChunkNearCapacity(chunk)) return true;
            if (meet) {
                while (j < meet->Tops.size() && meet->Tops[j].Index < index)
                    ++j;
                if (j < meet->Tops.size() && meet->Tops[j].Index == index) return true;
            }
            WriteLine(chunk.Listing, LineAt(index));
            index += LengthAt(index);
        }
    }

    WalkRecords& S;
    const std::uint32_t Length;
    mutable std::mutex Mutex;
    mutable std::set<std::uint32_t> Starts;
    mutable std::set<std::thread::id> Threads;
};

TEST(ChunkScheduler, JoinsChunksWalkedOnItsThreadsIntoTheListingInOrder) {
    constexpr std::uint32_t Length = 200000, ChunkBytes = 4096;
    test::TempDir dir;
    test::ScriptedHost host;
    auto state = std::make_unique<DisassemblyState>();
    DisassemblyState& s = *state;
    ASSERT_TRUE(ResetForLoad(s));
    ASSERT_TRUE(AllocateLineArrays(s.Listing, host, Length));
    ASSERT_TRUE(CreateWorkingFile(s.Listing, {dir.Path().string()}));
    s.Walk.WalkLength = Length;
    s.Listing.ReservedLines = TrailerLines;
    WalkRecords records{s.Input, s.Image, s.Decode, s.Listing, s.Walk, s.Strings};

    std::vector<LineTop> starts;
    for (std::uint32_t index = 0; index < Length; index += ChunkBytes)
        starts.push_back({.Index = index, .Address = index});
    const MadeUpWalker walker(records, Length);
    WalkProgress progress;
    progress.Start(Length);
    const std::optional<ChunkedWalkEnd> end = WalkInChunks(walker, records, host, progress, starts, 3);

    ASSERT_TRUE(end);
    EXPECT_EQ(end->Resume.Index, Length);
    std::vector<std::string> expected;
    for (std::uint32_t index = 0; index < Length; index += LengthAt(index))
        expected.push_back(LineAt(index));
    ASSERT_EQ(s.Listing.LineCount, expected.size());
    const std::vector<std::string> lines = test::ListingLines(s.Listing);
    EXPECT_TRUE(lines == expected) << "the joined listing differs from the walk in order";
    // Every chunk was walked, by the scheduler's threads only: each chunk's walk met the next.
    for (const LineTop& start : starts)
        EXPECT_EQ(walker.Starts.count(start.Index), 1u) << start.Index;
    EXPECT_EQ(walker.Threads.count(std::this_thread::get_id()), 0u);
    // The host heard of the progress as the walk in order tells it.
    EXPECT_FALSE(host.ProgressValues.empty());
    EXPECT_FALSE(host.StatusTexts.empty());
    ReleaseAll(s);
}

} // namespace
} // namespace zorbix
