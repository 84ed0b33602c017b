#pragma once
// Device nodes of a test's own in its folder, so that no test writes to the machine's /dev/null or
// /dev/full: a wrong rule would replace those. Making one needs root.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zorbix::test {

inline constexpr unsigned NullDevice = 3; // the memory devices' minors: null
inline constexpr unsigned FullDevice = 7; // full: every write fails with ENOSPC

// A character device of the memory devices (major 1) named name in folder; nothing when the
// process may not make one.
inline std::optional<std::string> MakeDevice(const std::filesystem::path& folder, const std::string& name,
                                             unsigned minor) {
    const std::string path = (folder / name).string();
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return std::nullopt;
    return path;
}

} // namespace zorbix::test
