/*
 * Writes an output in three steps: Create gets a descriptor, WriteAt fills it, and Complete
 * followed by PutInPlace makes it the target. For a stream the descriptor is the target itself, so
 * bytes written cannot be taken back; otherwise the target stays untouched until the rename. The
 * first error sticks in Error_ and makes Complete fail, after which Discard removes the temporary
 * file.
 */
#include "base/replacement_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/temporary_files.h"

namespace zorbix {

bool ReplacementFile::Create(const OutputTarget& target, TargetProblem& problem) {
    Discard();
    problem = {};
    Error_ = 0;
    Target_ = target.Path;
    Stream_ = target.Stream;
    StreamAt_ = 0;
    if (Stream_) {
        Fd_ = OpenStreamTarget(target, problem);
    } else {
        Fd_ = CreateTemporaryFileIn(target.Folder, Temporary_, Slot_);
        if (Fd_ < 0) {
            problem.Error = errno;
            // After a failure this may hold a name that was not created, which Discard must not
            // unlink.
            Temporary_.clear();
        }
    }
    Error_ = problem.Error;
    return Fd_ >= 0;
}

bool ReplacementFile::Create(const std::string& path, TargetProblem& problem, const ProtectedFiles& guarded) {
    Discard();
    const std::optional<OutputTarget> target = ResolveOutputTarget(path, guarded, problem);
    Error_ = problem.Error;
    return target && Create(*target, problem);
}

std::size_t ReplacementFile::Writable(std::uint64_t offset, std::size_t count) const {
    const std::uint64_t limit = FailWritesAfter_;
    if (offset >= limit) return 0;
    // With a limit of 100, 20 bytes at offset 90 give 10, and at offset 100 none.
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, limit - offset));
}

bool ReplacementFile::WriteAt(const void* data, std::size_t count, std::uint64_t offset) {
    if (Fd_ < 0 || (Stream_ && offset != StreamAt_)) {
        Failed(Fd_ < 0 ? EBADF : ESPIPE);
        return false;
    }
    const std::size_t writable = Writable(offset, count);
    const char* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < writable) {
        const std::size_t left = writable - written;
        const ssize_t n = Stream_ ? ::write(Fd_, bytes + written, left)
                                  : ::pwrite(Fd_, bytes + written, left, static_cast<off_t>(offset + written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Failed(n < 0 ? errno : EIO);
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // The bytes of a partial write count too, as they have left for the target.
    StreamAt_ += Stream_ ? written : 0;
    if (written == count) return true;
    Failed(ENOSPC); // the test's full disk
    return false;
}

bool ReplacementFile::Complete(bool sync) {
    if (Fd_ < 0 || Error_ != 0) {
        Failed(EBADF);
        Discard();
        return false;
    }
    if (!Stream_ && ((sync && ::fsync(Fd_) != 0) || !TakeOverAttributes(Fd_, Target_))) Failed(errno);
    // A file system that writes its blocks late says at the close that they did not fit.
    if (::close(Fd_) != 0) Failed(errno);
    // Cleared even when the close failed, so that Discard does not close a number that may by now
    // belong to another file.
    Fd_ = -1;
    if (Error_ != 0) {
        Discard();
        return false;
    }
    Completed_ = true;
    return true;
}

bool ReplacementFile::PutInPlace() {
    if (!Completed_) {
        Failed(EBADF);
        return false;
    }
    Completed_ = false;
    if (Stream_) return true;
    // An existing target trades places with the new file in one step, and goes through the
    // removals under the new file's name; without one (or where the file system cannot trade)
    // the new file is renamed onto it.
    if (Removals_ && ::renameat2(AT_FDCWD, Temporary_.c_str(), AT_FDCWD, Target_.c_str(), RENAME_EXCHANGE) == 0) {
        Removals_->Remove(Temporary_, Slot_);
    } else if (std::rename(Temporary_.c_str(), Target_.c_str()) == 0) {
        UnregisterTemporaryFile(Slot_);
    } else {
        // Taken before Discard, whose calls may change errno.
        Failed(errno);
        Discard();
        return false;
    }
    // The slot may go to another file next; a later Discard must not free it.
    Slot_ = -1;
    Temporary_.clear();
    return true;
}

void ReplacementFile::Discard() {
    Completed_ = false;
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
    // Unlinked while still registered: a signal between the two steps finds the file gone, whereas
    // the other order could leave it behind.
    if (!Temporary_.empty()) ::unlink(Temporary_.c_str());
    UnregisterTemporaryFile(Slot_);
    Slot_ = -1;
    Temporary_.clear();
}

} // namespace zorbix
