#include "listing/working_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/temporary_files.h"

namespace zorbix {

WorkingFileHandle& WorkingFileHandle::operator=(WorkingFileHandle&& other) noexcept {
    if (this == &other) return *this;
    Reset();
    other.FinishWrite();
    F_ = std::exchange(other.F_, Fields{});
    return *this;
}

bool WorkingFileHandle::Create(const std::string& folder, std::uint64_t expectedBytes) {
    Reset();
    // Created exclusively, so a file we did not make is never touched.
    std::string pattern = (std::filesystem::path(folder) / ".winsys-XXXXXX").string();
    const int fd = CreateTemporaryFile(pattern, F_.TemporarySlot);
    if (fd < 0) return false;
    F_.Fd = fd;
    F_.Path = pattern;
    // A small listing fits its tail whole and takes its pages as it fills them; a large one
    // gets a full tail.
    F_.Tail.resize(static_cast<std::size_t>(std::min<std::uint64_t>(expectedBytes, FlushThreshold)) + MaxLineLength +
                   2);
    F_.Reservation.Expect(expectedBytes);
    return true;
}

WorkingFileHandle WorkingFileHandle::Adopt(int fd, std::string path, std::uint64_t size) {
    WorkingFileHandle f;
    f.F_.Fd = fd;
    f.F_.Path = std::move(path);
    f.F_.Size = size;
    f.F_.OwnedByProject = true;
    return f;
}

void WorkingFileHandle::KeepInMemory(std::size_t bytes) {
    F_.FlushAt = SIZE_MAX;
    F_.Size = F_.TailSize = 0;
    if (F_.Tail.empty()) F_.Tail.resize(bytes + MaxLineLength + 2);
}

void WorkingFileHandle::Reset() {
    FinishWrite();
    if (F_.Fd >= 0) ::close(F_.Fd);
    if (!F_.Path.empty() && !F_.OwnedByProject) ::unlink(F_.Path.c_str());
    UnregisterTemporaryFile(F_.TemporarySlot);
    F_ = Fields{};
}

void WorkingFileHandle::AppendBytes(const char* bytes, std::size_t count) {
    if (F_.Tail.size() < F_.TailSize + count + MaxLineLength + 2) GrowTail(count + MaxLineLength + 2);
    std::memcpy(F_.Tail.data() + F_.TailSize, bytes, count);
    F_.TailSize += count;
    F_.Size += count;
}

void WorkingFileHandle::GrowTail(std::size_t room) { F_.Tail.resize(F_.TailSize + room); }

bool WorkingFileHandle::TakeIn(const std::optional<WriteLoss>& loss) {
    if (!loss) return true;
    // The bytes it did not write are missing from the file as those of a failed flush are:
    // readers get short reads for them.
    F_.WriteFailed = true;
    F_.LostFrom = std::min(F_.LostFrom, loss->From);
    if (F_.WriteError == 0) F_.WriteError = loss->Error;
    return false;
}

bool WorkingFileHandle::FinishWrite() {
    const bool waited = TakeIn(std::exchange(F_.WaitedLoss, std::nullopt));
    return TakeIn(F_.Behind.Finish()) && waited;
}

// A full tail goes to the writer thread while the next one fills; any other (the last one, a cut
// one, every line after a failed write) is written here and now. False when this or the previous
// write failed.
bool WorkingFileHandle::WriteTail(bool behind, const char* more, std::size_t moreCount) {
    const bool previousOk = FinishWrite();
    const std::uint64_t at = F_.Size - F_.TailSize;
    F_.Size += moreCount;
    const std::size_t count = F_.TailSize + moreCount;
    if (count == 0) return previousOk;
    if (behind && previousOk && !F_.WriteFailed && F_.Fd >= 0 && count >= FlushThreshold) {
        // A listing of more than one tail: its space is claimed before the writes reach it.
        F_.Reservation.Ahead(F_.Fd, at + count);
        if (F_.Behind.Start(F_.Fd, F_.Tail, F_.TailSize, more, count, at, F_.FailWritesAfter)) {
            F_.TailSize = 0;
            return true;
        }
    }
    const WriteResult r = F_.Fd >= 0
                              ? WriteAllAt(F_.Fd, F_.Tail.data(), F_.TailSize, more, count, at, F_.FailWritesAfter)
                              : WriteResult{.Error = EBADF};
    const bool ok = r.Error == 0;
    if (!ok) {
        TakeIn(WriteLoss{at + r.Written, r.Error});
        F_.Size = at + (F_.Fd >= 0 ? count : 0);
    }
    F_.TailSize = 0;
    F_.WriteFailed = !ok;
    return ok && previousOk;
}

void WorkingFileHandle::WaitForWriteFrom(const WorkingFileHandle& other) {
    // Kept aside until the next flush: till then the handle goes on as if the write were still
    // in flight.
    if (F_.Behind.ReadsFrom(other.F_.Tail)) F_.WaitedLoss = F_.Behind.Finish();
}

bool WorkingFileHandle::TruncateTo(std::uint64_t size) {
    bool ok = FinishWrite();
    const std::uint64_t flushed = F_.Size - F_.TailSize;
    if (size >= flushed) {
        F_.TailSize = static_cast<std::size_t>(size - flushed);
    } else {
        F_.TailSize = 0;
        if (F_.Fd >= 0 && ::ftruncate(F_.Fd, static_cast<off_t>(size)) != 0) ok = false;
        F_.Reservation.CutTo(size);
    }
    F_.Size = size;
    return ok;
}

std::optional<std::uint64_t> WorkingFileHandle::TakeLoss() {
    FinishWrite();
    if (F_.LostFrom == UINT64_MAX) return std::nullopt;
    return std::exchange(F_.LostFrom, UINT64_MAX);
}

void WorkingFileHandle::ReleaseReservedSpace() {
    if (!F_.Behind.InFlight()) F_.Reservation.Release(F_.Fd);
}

bool WorkingFileHandle::RenameTo(const std::string& target) {
    if (::rename(F_.Path.c_str(), target.c_str()) != 0) return false;
    // Unregistered only now: a signal in between finds the old name gone, never a live file.
    UnregisterTemporaryFile(F_.TemporarySlot);
    F_.TemporarySlot = -1;
    F_.Path.clear();
    return true;
}

} // namespace zorbix
