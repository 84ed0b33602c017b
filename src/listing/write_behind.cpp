#include "listing/write_behind.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace zorbix {

namespace {

WriteResult WriteSpan(int fd, const char* data, std::size_t count, std::uint64_t offset) {
    WriteResult r;
    while (r.Written < count) {
        ssize_t n = ::pwrite(fd, data + r.Written, count - r.Written, static_cast<off_t>(offset + r.Written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            r.Error = n < 0 ? errno : EIO;
            break;
        }
        r.Written += static_cast<std::size_t>(n);
    }
    return r;
}

} // namespace

WriteResult WriteAllAt(int fd, const char* data, std::size_t first, const char* more, std::size_t count,
                       std::uint64_t offset, std::uint64_t failAfter) {
    const std::size_t allowed =
        offset >= failAfter ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, failAfter - offset));
    first = std::min(first, allowed);
    WriteResult r = WriteSpan(fd, data, first, offset);
    if (r.Error == 0 && allowed > first) {
        const WriteResult rest = WriteSpan(fd, more, allowed - first, offset + first);
        r = {r.Written + rest.Written, rest.Error};
    }
    if (r.Error == 0 && allowed < count) r.Error = ENOSPC;
    return r;
}

TailWriter::TailWriter() : Thread_([this] { Run(); }) {}

TailWriter::~TailWriter() {
    {
        std::lock_guard lock(Mutex_);
        Stop_ = true;
    }
    Wake_.notify_one();
    Thread_.join();
}

std::future<WriteResult> TailWriter::Write(int fd, const char* data, std::size_t first, const char* more,
                                           std::size_t count, std::uint64_t offset, std::uint64_t failAfter) {
    std::packaged_task<WriteResult()> job([=] { return WriteAllAt(fd, data, first, more, count, offset, failAfter); });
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
        lock.unlock();
        job();
        lock.lock();
    }
}

WriteBehind& WriteBehind::operator=(WriteBehind&& other) noexcept {
    if (this == &other) return *this;
    Finish();
    other.Finish();
    // Past a write, what lasts is the buffer it took and the thread that wrote it.
    Writing_ = std::move(other.Writing_);
    Writer_ = std::move(other.Writer_);
    return *this;
}

bool WriteBehind::Start(int fd, TextBuffer& tail, std::size_t first, const char* more, std::size_t count,
                        std::uint64_t offset, std::uint64_t failAfter) {
    if (!Writer_) {
        try {
            Writer_ = std::make_unique<TailWriter>();
        } catch (const std::system_error&) {
            return false;
        }
    }
    std::swap(tail, Writing_);
    if (tail.size() < Writing_.size()) tail.resize(Writing_.size());
    At_ = offset;
    Count_ = count;
    More_ = more;
    Done_ = Writer_->Write(fd, Writing_.data(), first, more, count, offset, failAfter);
    return true;
}

std::optional<WriteLoss> WriteBehind::Finish() {
    if (!Done_.valid()) return std::nullopt;
    const WriteResult r = Done_.get();
    More_ = nullptr;
    if (r.Written == Count_) return std::nullopt;
    return WriteLoss{At_ + r.Written, r.Error};
}

bool WriteBehind::ReadsFrom(const TextBuffer& buffer) const {
    return More_ != nullptr && More_ >= buffer.data() && More_ < buffer.data() + buffer.size();
}

} // namespace zorbix
