#include "analysis/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/byte_reader.h"

namespace zorbix {

bool OpenInputFile(DisassemblyState& s, const std::string& path) {
    s.InputFile.reset();
    s.InputPath = path;
    s.InputFileSize = 0;
    std::size_t slash = path.find_last_of('/');
    s.InputTitle = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = s.InputTitle.find('.');
    s.InputExtension = dot == std::string::npos ? std::string() : s.InputTitle.substr(dot + 1);

    s.InputFile.reset(std::fopen(path.c_str(), "rb"));
    if (!s.InputFile) return false;
    struct stat st {};
    if (::fstat(::fileno(s.InputFile.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        s.InputFile.reset();
        return false;
    }
    s.InputFileSize = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::uint32_t ReadInput(DisassemblyState& s, std::uint64_t offset, std::uint32_t count) {
    if (!s.InputFile) return 0;
    std::size_t want = std::min<std::size_t>(count, std::min<std::size_t>(s.FileBufferSize, s.FileBuffer.size()));
    int fd = ::fileno(s.InputFile.get());
    std::size_t got = 0;
    while (got < want) {
        ssize_t n = ::pread(fd, s.FileBuffer.data() + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::uint32_t>(got);
}

ByteReader BufferReader(const DisassemblyState& s, std::uint32_t length) {
    return ByteReader{s.FileBuffer.data(), std::min<std::size_t>(length, s.FileBuffer.size())};
}

} // namespace zorbix
