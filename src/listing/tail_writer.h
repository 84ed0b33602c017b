#pragma once
// The helper thread that writes the working file's full tails behind the walk. One serves a
// working file for its whole life: a thread started for every tail cost the kernel about 0.15 ms
// a tail (its stack mapped, touched and released each time), a third of the listing's writes.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>

namespace zorbix {

// What a write of count bytes did: the bytes written, and the errno when they are fewer.
struct WriteResult {
    std::size_t Written = 0;
    int Error = 0;
};

WriteResult WriteAllAt(int fd, const char* data, std::size_t count, std::uint64_t offset);
// The same for count bytes from two pieces, the first `first` bytes from data, the rest from more.
WriteResult WriteAllAt(int fd, const char* data, std::size_t first, const char* more, std::size_t count,
                       std::uint64_t offset);

class TailWriter {
  public:
    // Throws std::system_error when no thread can be had.
    TailWriter();
    // Finishes the write in hand, then ends the thread.
    ~TailWriter();
    TailWriter(const TailWriter&) = delete;
    TailWriter& operator=(const TailWriter&) = delete;

    // Starts writing count bytes at offset, the first `first` from data and the rest from more;
    // the future gives what it did. The bytes must stay until it is ready. One write at a time:
    // the caller waits for the last one first.
    std::future<WriteResult> Write(int fd, const char* data, std::size_t first, const char* more, std::size_t count,
                                   std::uint64_t offset);

  private:
    void Run();

    std::mutex Mutex_;
    std::condition_variable Wake_;
    std::packaged_task<WriteResult()> Job_; // the write to start; none when not valid
    bool Stop_ = false;
    std::thread Thread_; // last: it starts once the rest exists
};

} // namespace zorbix
