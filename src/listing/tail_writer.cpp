/*
 * Writes whole buffers at a file offset, either at once or on one helper thread. Write wraps the
 * call in a task, puts it in Job_ under the mutex and wakes Run, which takes it out and runs it;
 * the result returns through the future. Job_ holds a single task, so a second Write before Run
 * has taken the first would replace it and break its future.
 */
#include "listing/tail_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zorbix {

WriteResult WriteAllAt(int fd, const char* data, std::size_t count, std::uint64_t offset) {
    WriteResult r;
    while (r.Written < count) {
        // pwrite may take fewer bytes than asked: after 60 of 100, the next turn writes 40 at
        // offset + 60.
        ssize_t n = ::pwrite(fd, data + r.Written, count - r.Written, static_cast<off_t>(offset + r.Written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO marks the failure.
            r.Error = n < 0 ? errno : EIO;
            break;
        }
        r.Written += static_cast<std::size_t>(n);
    }
    return r;
}

WriteResult WriteAllAt(int fd, const char* data, std::size_t first, const char* more, std::size_t count,
                       std::uint64_t offset) {
    // Keeps count - first below from wrapping.
    first = std::min(first, count);
    WriteResult r = WriteAllAt(fd, data, first, offset);
    if (r.Error != 0 || count == first) return r;
    const WriteResult rest = WriteAllAt(fd, more, count - first, offset + first);
    return {r.Written + rest.Written, rest.Error};
}

TailWriter::TailWriter() : Thread_([this] { Run(); }) {}

TailWriter::~TailWriter() {
    {
        // Set under the mutex, or Run could test Stop_, miss the change and then sleep through the
        // wake-up.
        std::lock_guard lock(Mutex_);
        Stop_ = true;
    }
    Wake_.notify_one();
    Thread_.join();
}

std::future<WriteResult> TailWriter::Write(int fd, const char* data, std::size_t first, const char* more,
                                           std::size_t count, std::uint64_t offset) {
    std::packaged_task<WriteResult()> job([=] { return WriteAllAt(fd, data, first, more, count, offset); });
    std::future<WriteResult> done = job.get_future();
    {
        std::lock_guard lock(Mutex_);
        Job_ = std::move(job);
    }
    Wake_.notify_one();
    return done;
}

void TailWriter::Run() {
    std::unique_lock lock(Mutex_);
    for (;;) {
        Wake_.wait(lock, [this] { return Job_.valid() || Stop_; });
        // A write handed over before the stop is still made: its future is waited for.
        if (!Job_.valid()) return;
        std::packaged_task<WriteResult()> job = std::move(Job_);
        // The disk write runs unlocked, so Write and the destructor can take the mutex meanwhile.
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace zorbix
