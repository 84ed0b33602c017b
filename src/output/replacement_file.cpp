/*
 * Builds a file under a temporary name and moves it to the target's name only at the end. Create
 * opens it, WriteAt fills it and Commit closes and places it, while Discard cleans up after a
 * failed close or rename, before a repeated Create and on destruction. An Fd_ of -1 and an empty
 * Temporary_ mean nothing is left to clean up.
 */
#include "output/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <system_error>
#include <vector>

namespace zorbix {

namespace {

// The permissions a file created at path gets: those of the file it replaces, else the usual ones.
mode_t ModeFor(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool ReplacementFile::Create(const std::string& target) {
    namespace fs = std::filesystem;
    Discard();
    std::error_code ec;
    fs::path place = target;
    if (fs::is_symlink(place, ec)) {
        const fs::path resolved = fs::canonical(place, ec);
        if (!ec) place = resolved;
    }
    const fs::file_status status = fs::status(place, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) return false;
    fs::path folder = place.parent_path();
    if (folder.empty()) folder = ".";
    // The target's own folder, because a rename cannot cross file systems.
    std::string pattern = (folder / ("." + place.filename().string() + "-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    ::fchmod(fd, ModeFor(place.string()));
    Fd_ = fd;
    Temporary_ = pattern;
    Target_ = place.string();
    return true;
}

std::size_t ReplacementFile::Writable(std::uint64_t offset, std::size_t count) const {
    const std::uint64_t limit = FailWritesAfter_;
    if (offset >= limit) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, limit - offset));
}

bool ReplacementFile::WriteAt(const void* data, std::size_t count, std::uint64_t offset) {
    // The part below the limit is still written before the call fails: with a limit of 100, 30
    // bytes at offset 90 write 10 and return false.
    const std::size_t writable = Writable(offset, count);
    const char* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < writable) {
        const ssize_t n = ::pwrite(Fd_, bytes + written, writable - written, static_cast<off_t>(offset + written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return written == count;
}

bool ReplacementFile::Commit() {
    if (Fd_ < 0) return false;
    const bool closed = ::close(Fd_) == 0;
    // Cleared even when the close failed, so that Discard does not close the descriptor again.
    Fd_ = -1;
    if (!closed) {
        Discard();
        return false;
    }
    // An existing target trades places with the new file in one step and is removed after;
    // without one (or where the file system cannot trade) the new file is renamed onto it.
    if (::renameat2(AT_FDCWD, Temporary_.c_str(), AT_FDCWD, Target_.c_str(), RENAME_EXCHANGE) == 0) {
        // After the exchange the temporary name holds the old file.
        Removals_.Remove(Temporary_);
    } else if (std::rename(Temporary_.c_str(), Target_.c_str()) != 0) {
        Discard();
        return false;
    }
    Temporary_.clear();
    return true;
}

void ReplacementFile::Discard() {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
    if (!Temporary_.empty()) ::unlink(Temporary_.c_str());
    Temporary_.clear();
}

} // namespace zorbix
