#include "analysis/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/capacities.h"

namespace zorbix {

bool OpenInputFile(InputData& in, const std::string& path) {
    in.InputFile.reset();
    in.InputPath = path;
    in.InputFileSize = 0;
    std::size_t slash = path.find_last_of('/');
    in.InputTitle = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = in.InputTitle.find('.');
    in.InputExtension = dot == std::string::npos ? std::string() : in.InputTitle.substr(dot + 1);

    in.InputFile.reset(std::fopen(path.c_str(), "rb"));
    if (!in.InputFile) return false;
    struct stat st {};
    if (::fstat(::fileno(in.InputFile.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        in.InputFile.reset();
        return false;
    }
    in.InputFileSize = static_cast<std::uint64_t>(st.st_size);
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
        ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::uint32_t>(got);
}

ByteReader BufferReader(const InputData& in, std::uint32_t length) {
    return ByteReader{in.FileBuffer.data(), std::min<std::size_t>(length, in.FileBuffer.size())};
}

} // namespace zorbix
