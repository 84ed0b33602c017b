#pragma once
// Writing the working file's full tails behind the walk: a helper thread writes one tail while
// the next one fills. One thread serves a working file for its whole life: a thread started for
// every tail cost the kernel about 0.15 ms a tail (its stack mapped, touched and released each
// time), a third of the listing's writes.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/bulk_memory.h"

namespace zorbix {

// Text on its way to the working file: grown without zeroing what is about to be written over.
using TextBuffer = std::vector<char, BulkAllocator<char>>;

// What a write of count bytes did: the bytes written, and the errno when they are fewer.
struct WriteResult {
    std::size_t Written = 0;
    int Error = 0;
};

// Writes count bytes at offset, the first `first` from data, the rest from more. Bytes that
// would reach past failAfter are not written and fail as on a full disk (a test's fault).
WriteResult WriteAllAt(int fd, const char* data, std::size_t first, const char* more, std::size_t count,
                       std::uint64_t offset, std::uint64_t failAfter = UINT64_MAX);

class TailWriter {
  public:
    // Throws std::system_error when no thread can be had.
    TailWriter();
    // Finishes the write in hand, then ends the thread.
    ~TailWriter();
    TailWriter(const TailWriter&) = delete;
    TailWriter& operator=(const TailWriter&) = delete;

    // Starts WriteAllAt with these arguments; the future gives what it did. The bytes must stay
    // until it is ready. One write at a time: the caller waits for the last one first.
    std::future<WriteResult> Write(int fd, const char* data, std::size_t first, const char* more, std::size_t count,
                                   std::uint64_t offset, std::uint64_t failAfter);

  private:
    void Run();

    std::mutex Mutex_;
    std::condition_variable Wake_;
    std::packaged_task<WriteResult()> Job_; // the write to start; none when not valid
    bool Stop_ = false;
    std::thread Thread_; // last: it starts once the rest exists
};

// The bytes of a write that did not reach the file: from where, and why.
struct WriteLoss {
    std::uint64_t From = 0;
    int Error = 0;
};

// The one write in flight of a working file: the tail it took over, the bytes after it read from
// elsewhere, and the thread that writes them (started with the first full tail, kept after it).
class WriteBehind {
  public:
    WriteBehind() = default;
    // Both writes end before a buffer changes hands.
    WriteBehind(WriteBehind&& other) noexcept { *this = std::move(other); }
    WriteBehind& operator=(WriteBehind&& other) noexcept;
    // A write still in flight is waited for before its bytes go.
    ~WriteBehind() { Finish(); }

    bool InFlight() const { return Done_.valid(); }
    // Starts writing count bytes at offset: the first `first` of tail, which trades places with
    // the buffer of the last write (grown to tail's size), and the rest from more, which must stay
    // until Finish. False, with nothing changed, when no thread can be had.
    bool Start(int fd, TextBuffer& tail, std::size_t first, const char* more, std::size_t count, std::uint64_t offset,
               std::uint64_t failAfter);
    // Waits for the write in flight, if any; what it did not write.
    std::optional<WriteLoss> Finish();
    // Whether the write in flight reads from the bytes of buffer.
    bool ReadsFrom(const TextBuffer& buffer) const;

  private:
    TextBuffer Writing_;
    std::uint64_t At_ = 0;
    std::size_t Count_ = 0;
    const char* More_ = nullptr;
    std::future<WriteResult> Done_;
    std::unique_ptr<TailWriter> Writer_;
};

} // namespace zorbix
