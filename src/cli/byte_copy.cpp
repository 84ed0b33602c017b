#include "cli/byte_copy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zorbix {

namespace {

constexpr std::size_t BlockSize = 1u << 20;
constexpr int PipeSize = 1 << 20;

// The errors by which a kernel copy says it cannot join these two files; the bytes then go
// another way, from where it stopped.
bool CannotJoin(int error) {
    return error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS || error == EBADF;
}

// One kernel copy, repeated until count bytes are done; at moves with them. Returns 0, the
// error, or -1 when the kernel cannot join the files.
template <typename Step>
int KernelCopy(off_t& at, std::uint64_t count, Step step) {
    while (static_cast<std::uint64_t>(at) < count) {
        const ssize_t n = step(count - static_cast<std::uint64_t>(at));
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && CannotJoin(errno)) return -1;
        return n == 0 ? EIO : errno;
    }
    return 0;
}

int WriteAll(int out, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(out, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int BlockCopy(int in, off_t at, std::uint64_t count, int out) {
    std::vector<char> block(BlockSize);
    while (static_cast<std::uint64_t>(at) < count) {
        const std::uint64_t left = count - static_cast<std::uint64_t>(at);
        const ssize_t n = ::pread(in, block.data(), left < BlockSize ? left : BlockSize, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? EIO : errno;
        if (const int error = WriteAll(out, block.data(), static_cast<std::size_t>(n))) return error;
        at += n;
    }
    return 0;
}

} // namespace

int CopyBytes(int in, std::uint64_t count, int out) {
    struct stat target {};
    if (::fstat(out, &target) != 0) return errno;
    off_t at = 0;
    int result = -1;
    // A larger pipe takes the listing in fewer, longer writes (where the system allows it).
    if (S_ISFIFO(target.st_mode)) ::fcntl(out, F_SETPIPE_SZ, PipeSize);
    if (S_ISREG(target.st_mode))
        result = KernelCopy(at, count,
                            [&](std::uint64_t left) { return ::copy_file_range(in, &at, out, nullptr, left, 0); });
    if (result < 0) result = KernelCopy(at, count, [&](std::uint64_t left) { return ::sendfile(out, in, &at, left); });
    return result < 0 ? BlockCopy(in, at, count, out) : result;
}

} // namespace zorbix
