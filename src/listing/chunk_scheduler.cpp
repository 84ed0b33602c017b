#include "listing/chunk_scheduler.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace zorbix {

namespace {

// A chunk's walk goes on this far past the next chunk's start, where the two walks meet.
constexpr std::uint32_t ChunkOverlap = 256;

// The chunks on their threads: worker threads walk chunk after chunk into a ring of slots, each
// slot free again once the join is done with the chunk in it.
struct ChunkRing {
    std::vector<WalkChunk> Slots;
    std::vector<std::int64_t> Walked; // per slot: the chunk whose walk is done in it, else -1
    std::vector<bool> Failed;
    std::int64_t NextChunk = 0;
    std::int64_t Released = 0; // chunks before this one are joined
    bool StringsFull = false;  // the listing's string reference table has no more room
    bool Cancelled = false;
    std::mutex Mutex;
    std::condition_variable Changed;
};

class ChunkedWalk {
  public:
    ChunkedWalk(const ChunkWalker& walker, WalkRecords& s, Host& host, WalkProgress& progress,
                const std::vector<LineTop>& starts)
        : Walker(walker), S(s), HostRef(host), Progress(progress), Starts(starts) {}
    ChunkedWalk(const ChunkedWalk&) = delete;
    ChunkedWalk& operator=(const ChunkedWalk&) = delete;

    // The slots go once no thread walks into them and no write reads from them.
    ~ChunkedWalk() {
        {
            std::lock_guard lock(Ring.Mutex);
            Ring.Cancelled = true;
        }
        Ring.Changed.notify_all();
        for (std::thread& t : Threads)
            t.join();
        for (const WalkChunk& chunk : Ring.Slots)
            S.Listing.WorkingFile.WaitForWriteFrom(chunk.Listing.WorkingFile);
        S.Listing.WorkingFile.WaitForWriteFrom(Bridge.Listing.WorkingFile);
    }

    bool Start(unsigned threads) {
        // One slot per thread, three for the join (the chunk it joins, the next one, the one
        // before whose text a write may still read) and one to walk ahead into.
        Ring.Slots = std::vector<WalkChunk>(threads + 4);
        Ring.Walked.assign(Ring.Slots.size(), -1);
        Ring.Failed.assign(Ring.Slots.size(), false);
        for (unsigned t = 0; t < threads; ++t) {
            try {
                Threads.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        return !Threads.empty();
    }

    // The walk in chunks, joined in order. True when it reached the end, with the state it ended
    // in; else resume is where the walk in order takes over.
    bool Run(LineTop& resume, DecoderState& decoder) {
        const std::uint32_t length = S.Walk.WalkLength;
        WalkChunk* cur = Wait(0);
        resume = Starts[0];
        if (!cur) return false;
        std::size_t curStart = 0;
        std::uint32_t curAddress = resume.Address;
        std::size_t i = 1;
        for (;;) {
            WalkChunk* next = nullptr;
            if (i < Starts.size()) {
                next = Wait(i);
                if (!next) {
                    resume = cur->Tops[curStart];
                    resume.Address = curAddress;
                    return false;
                }
            }
            std::size_t endTop = 0, nextTop = 0;
            LineTop from;
            if (next && FindMeeting(*cur, curStart, *next, endTop, nextTop)) {
                const Joined joined = Join(*cur, curStart, endTop, curAddress, resume);
                if (joined == Joined::InOrder) return false;
                if (joined == Joined::Done) {
                    if (endTop != curStart) curAddress = cur->Tops[endTop].Address;
                    // cur's slot is freed at the next join: the last write may still read from it.
                    Release(i - 1);
                    cur = next;
                    curStart = nextTop;
                    ++i;
                    continue;
                }
                from = resume;
            } else {
                // No meeting: cur's walk holds up to where it stopped, and this thread walks on
                // from there until it meets next's walk.
                endTop = cur->Tops.size() - 1;
                const Joined joined = Join(*cur, curStart, endTop, curAddress, resume);
                if (joined == Joined::InOrder) return false;
                from = resume;
                if (joined == Joined::Done) {
                    from = cur->Tops[endTop];
                    if (endTop == curStart) from.Address = curAddress;
                    if (from.Index >= length) {
                        resume = from;
                        decoder = cur->Decode.Decoder;
                        return true;
                    }
                }
            }
            Release(i - 1);
            S.Listing.WorkingFile.WaitForWriteFrom(Bridge.Listing.WorkingFile);
            Bridge.StopAt = next ? next->StopAt : length;
            if (!Walker.Walk(Bridge, from, next, ChunkStrings::Listing)) {
                resume = from;
                return false;
            }
            cur = &Bridge;
            curStart = 0;
            curAddress = from.Address;
            if (next && !FindMeeting(Bridge, 0, *next, endTop, nextTop)) {
                Release(i + 1);
                ++i;
            }
        }
    }

  private:
    enum class Joined : std::uint8_t { Done, InOrder, Again };

    std::uint32_t StopOf(std::size_t i) const {
        const std::uint32_t length = S.Walk.WalkLength;
        return i + 1 < Starts.size() ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                           std::uint64_t{Starts[i + 1].Index} + ChunkOverlap, length))
                                     : length;
    }

    void Work() {
        for (;;) {
            std::int64_t i;
            std::size_t slot;
            ChunkStrings strings;
            {
                std::unique_lock lock(Ring.Mutex);
                if (Ring.Cancelled || Ring.NextChunk >= static_cast<std::int64_t>(Starts.size())) return;
                i = Ring.NextChunk++;
                slot = static_cast<std::size_t>(i) % Ring.Slots.size();
                const std::int64_t slots = static_cast<std::int64_t>(Ring.Slots.size());
                Ring.Changed.wait(lock, [&] { return Ring.Cancelled || i < Ring.Released + slots; });
                if (Ring.Cancelled) return;
                strings = Ring.StringsFull ? ChunkStrings::Full : ChunkStrings::Own;
            }
            WalkChunk& chunk = Ring.Slots[slot];
            bool ok = true;
            try {
                chunk.StopAt = StopOf(static_cast<std::size_t>(i));
                ok = Walker.Walk(chunk, Starts[static_cast<std::size_t>(i)], nullptr, strings);
            } catch (const std::exception&) {
                ok = false;
            }
            {
                std::lock_guard lock(Ring.Mutex);
                Ring.Walked[slot] = i;
                Ring.Failed[slot] = !ok;
            }
            Ring.Changed.notify_all();
        }
    }

    // Chunk i once walked; null when its walk failed.
    WalkChunk* Wait(std::size_t i) {
        const std::size_t slot = i % Ring.Slots.size();
        std::unique_lock lock(Ring.Mutex);
        Ring.Changed.wait(lock, [&] { return Ring.Walked[slot] == static_cast<std::int64_t>(i); });
        return Ring.Failed[slot] ? nullptr : &Ring.Slots[slot];
    }

    // Chunks before end are done with once no write reads from their text any more.
    void Release(std::size_t end) {
        for (std::int64_t c = Ring.Released; c < static_cast<std::int64_t>(end); ++c)
            S.Listing.WorkingFile.WaitForWriteFrom(
                Ring.Slots[static_cast<std::size_t>(c) % Ring.Slots.size()].Listing.WorkingFile);
        {
            std::lock_guard lock(Ring.Mutex);
            Ring.Released = std::max<std::int64_t>(Ring.Released, static_cast<std::int64_t>(end));
        }
        Ring.Changed.notify_all();
    }

    // Puts the lines of chunk from top first to top end into the listing and tells the host of
    // the line starts among them as the walk in order would. Else resume is where the walk in
    // order takes over (a limit near, a write failed) or where the piece is walked again from
    // the listing's string reference table.
    Joined Join(const WalkChunk& chunk, std::size_t first, std::size_t end, std::uint32_t firstAddress,
                LineTop& resume) {
        resume = chunk.Tops[first];
        resume.Address = firstAddress;
        switch (PieceFits(S.Listing, S.Strings, chunk, first, end)) {
        case PieceFit::NearLimit:
            return Joined::InOrder;
        case PieceFit::OtherStrings:
            return Joined::Again;
        case PieceFit::Fits:
            break;
        }
        const std::uint32_t baseLine = S.Listing.LineCount;
        const std::size_t stop = AppendPiece(S, chunk, first, end, firstAddress);
        // Only the line starts at which the host hears something are visited: the next one that
        // reaches the progress bar's next index, or that lies more than 200 lines past the last
        // status text.
        const std::uint32_t firstLine = chunk.Tops[first].Line;
        const auto begin = chunk.Tops.begin();
        for (std::size_t t = first; t < stop; ++t) {
            const auto byIndex = std::lower_bound(begin + t, begin + stop, Progress.NextIndex,
                                                  [](const LineTop& top, std::uint64_t v) { return top.Index < v; });
            const std::int64_t lineAfter = std::int64_t{S.Walk.LastProgressLine} + 200 + firstLine - baseLine;
            const auto byLine = std::upper_bound(begin + t, begin + stop, lineAfter,
                                                 [](std::int64_t v, const LineTop& top) { return v < top.Line; });
            t = static_cast<std::size_t>(std::min(byIndex, byLine) - begin);
            if (t >= stop) break;
            const LineTop& top = chunk.Tops[t];
            Progress.Update(HostRef, top.Index);
            const std::uint32_t line = baseLine + (top.Line - firstLine);
            if (line > S.Walk.LastProgressLine + 200) {
                S.Walk.LastProgressLine = line;
                HostRef.StatusText(WalkStatusText(S.Input.InputTitle, line));
            }
        }
        if (stop != end) {
            resume = chunk.Tops[stop];
            return Joined::InOrder;
        }
        if (!StringRefRoom(S.Strings)) {
            std::lock_guard lock(Ring.Mutex);
            Ring.StringsFull = true;
        }
        return Joined::Done;
    }

    const ChunkWalker& Walker;
    WalkRecords& S;
    Host& HostRef;
    WalkProgress& Progress;
    const std::vector<LineTop>& Starts;
    ChunkRing Ring;
    WalkChunk Bridge;
    std::vector<std::thread> Threads;
};

} // namespace

std::optional<ChunkedWalkEnd> WalkInChunks(const ChunkWalker& walker, WalkRecords& s, Host& host,
                                           WalkProgress& progress, const std::vector<LineTop>& starts,
                                           unsigned threads) {
    ChunkedWalk chunks(walker, s, host, progress, starts);
    if (!chunks.Start(threads)) return std::nullopt;
    ChunkedWalkEnd end;
    if (chunks.Run(end.Resume, end.Decoder)) end.Resume.Index = s.Walk.WalkLength;
    return end;
}

} // namespace zorbix
