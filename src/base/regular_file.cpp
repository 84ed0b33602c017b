/*
 * Opens a path for reading and admits it only if the open descriptor proves to be a regular file;
 * the head reader builds on that open, takes the descriptor over and closes it before it returns.
 */
#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zorbix {

RegularFile OpenRegularFile(const std::string& path) {
    RegularFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.Reason = std::strerror(errno);
        return file;
    }
    struct stat st {};
    // Asked of the descriptor, not the path, so a rename since the open cannot change which file
    // is judged.
    if (::fstat(fd, &st) != 0) {
        file.Reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        file.Reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : NotRegularFileReason;
    } else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        file.Reason = std::strerror(errno);
    } else {
        file.Fd = fd;
        file.Size = static_cast<std::uint64_t>(st.st_size);
        return file;
    }
    ::close(fd);
    return file;
}

std::optional<std::string> ReadRegularFileHead(const std::string& path, std::size_t limit) {
    const RegularFile file = OpenRegularFile(path);
    if (file.Fd < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(file.Size, limit)), '\0');
    std::size_t got = 0;
    bool ok = true;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.Fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        ok = n >= 0;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(file.Fd);
    if (!ok) return std::nullopt;
    // A file that shrank since its size was taken ends in a read of 0, no error: only the bytes
    // got are kept.
    bytes.resize(got);
    return bytes;
}

} // namespace zorbix
