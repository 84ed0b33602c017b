#pragma once
// Opening a file to read it. An open waits for ever on a FIFO without a writer and may on a
// device, so the open does not wait, and anything but a regular file is refused at once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zorbix {

inline constexpr const char* NotRegularFileReason = "Not a regular file";

struct RegularFile {
    int Fd = -1; // open for reading, close-on-exec, reads wait again; -1 when refused
    std::uint64_t Size = 0;
    std::string Reason; // when refused: the system's reason, or NotRegularFileReason
};

RegularFile OpenRegularFile(const std::string& path);

// Up to limit bytes from the start of the regular file at path; nothing when it cannot be opened,
// is no regular file or cannot be read.
std::optional<std::string> ReadRegularFileHead(const std::string& path, std::size_t limit);

} // namespace zorbix
