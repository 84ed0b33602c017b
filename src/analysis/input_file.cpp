#include "analysis/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/capacities.h"
#include "base/regular_file.h"

namespace zorbix {

bool OpenInputFile(InputData& in, const std::string& path, std::string* whyNot) {
    in.InputFile.reset();
    in.InputPath = path;
    in.InputFileSize = 0;
    std::size_t slash = path.find_last_of('/');
    in.InputTitle = slash == std::string::npos ? path : path.substr(slash + 1);
    // The last dot: the extension of my.prog.exe is exe, as a project must find it again.
    std::size_t dot = in.InputTitle.rfind('.');
    in.InputExtension = dot == std::string::npos ? std::string() : in.InputTitle.substr(dot + 1);

    RegularFile file = OpenRegularFile(path);
    if (file.Fd >= 0) in.InputFile.reset(::fdopen(file.Fd, "rb"));
    if (!in.InputFile) {
        if (file.Fd >= 0) {
            file.Reason = std::strerror(errno);
            ::close(file.Fd);
        }
        if (whyNot) *whyNot = file.Reason;
        return false;
    }
    in.InputFileSize = file.Size;
    return true;
}

bool ResetFileBuffer(InputData& in) {
    in.FileBufferSize = 0;
    if (!in.FileBuffer.Reset(DetectionBufferSize)) return false;
    in.FileBufferSize = DetectionBufferSize;
    return true;
}

std::uint32_t ReadInput(InputData& in, std::uint64_t offset, std::uint32_t count) {
    const std::size_t want =
        std::min<std::size_t>(count, std::min<std::size_t>(in.FileBufferSize, in.FileBuffer.size()));
    return ReadInputInto(in, offset, std::span(in.FileBuffer.data(), want));
}

std::uint32_t ReadInputInto(const InputData& in, std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!in.InputFile) return 0;
    const int fd = ::fileno(in.InputFile.get());
    std::size_t got = 0;
    while (got < out.size()) {
        // pread may deliver less than asked, hence the loop, and it leaves the stream position
        // alone. End of file or an error keeps the bytes already read.
        ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::uint32_t>(got);
}

bool OpenCodeRegion(InputData& in, std::uint64_t offset, std::uint64_t length) {
    in.CodeRegion.Reset();
    if (!in.InputFile) return true;
    const std::uint64_t held = offset < in.InputFileSize ? in.InputFileSize - offset : 0;
    return in.CodeRegion.Open(::fileno(in.InputFile.get()), offset, std::min(length, held));
}

bool InputChanged(const InputData& in, std::uint64_t& sizeNow) {
    sizeNow = in.InputFileSize;
    struct stat st {};
    if (in.InputFile && ::fstat(::fileno(in.InputFile.get()), &st) == 0)
        sizeNow = static_cast<std::uint64_t>(st.st_size);
    return sizeNow != in.InputFileSize || in.CodeRegion.Lost();
}

ByteReader BufferReader(const InputData& in, std::uint32_t length) {
    return ByteReader{in.FileBuffer.data(), std::min<std::size_t>(length, in.FileBuffer.size())};
}

} // namespace zorbix
