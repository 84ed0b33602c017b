#include "cli/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/temporary_files.h"
#include "cli/byte_copy.h"
#include "listing/listing_store.h"

namespace zorbix {

namespace {

void SayWriteFailure(StderrHost& host, const std::string& what, const char* reason) {
    host.SayFailure("Error", "Could Not Write Listing File", what, reason);
}

bool IsInputFile(const DisassemblyState& s, const std::string& path) {
    struct stat input {};
    struct stat target {};
    return ::fstat(::fileno(s.Input.InputFile.get()), &input) == 0 && ::stat(path.c_str(), &target) == 0 &&
           input.st_dev == target.st_dev && input.st_ino == target.st_ino;
}

// Whether a file can be made in folder, found the surest way: one is made there and removed at
// once, a temporary file like the others that the ending signals remove. 0, or the errno.
int FolderTakesFiles(const std::string& folder) {
    std::string pattern = (std::filesystem::path(folder) / ".winsys-XXXXXX").string();
    int slot = -1;
    const int fd = CreateTemporaryFile(pattern, slot);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    UnregisterTemporaryFile(slot);
    return 0;
}

} // namespace

std::optional<OutputTarget> PrepareOutputTarget(const DisassemblyState& s, StderrHost& host, const std::string& given) {
    if (given.empty()) return OutputTarget{.Fd = STDOUT_FILENO};
    // A link to a file that exists is written through, as a shell's redirection would write
    // it: renamed onto, the link itself would be replaced (/dev/stdout among them).
    std::string path = given;
    struct stat st {};
    std::error_code ec;
    if (::lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const std::filesystem::path resolved = std::filesystem::canonical(given, ec);
        if (!ec) path = resolved.string();
    }
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device or a pipe (/dev/null, a FIFO): a rename would put a regular file in its place.
        const int fd = S_ISDIR(st.st_mode) ? -1 : ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY);
        if (fd < 0) {
            SayWriteFailure(host, given, std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno));
            return std::nullopt;
        }
        return OutputTarget{.Path = path, .Fd = fd};
    }
    if (IsInputFile(s, path)) {
        SayWriteFailure(host, given, "It is the input file");
        return std::nullopt;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string place = folder.empty() ? "." : folder.string();
    if (const int error = FolderTakesFiles(place)) {
        const std::filesystem::path shown = std::filesystem::absolute(place, ec).lexically_normal();
        SayWriteFailure(host, "cannot create files in " + (ec ? place : shown.string()), std::strerror(error));
        return std::nullopt;
    }
    return OutputTarget{.Path = path, .Rename = true, .WorkingFileFolder = place};
}

bool WriteListing(DisassemblyState& s, StderrHost& host, const OutputTarget& target, mode_t fileMode) {
    const int in = FinishedWorkingFile(s.Listing);
    int error = in < 0 ? errno : 0;
    if (error == 0 && target.Rename) {
        // The working file is private (0600); the listing gets the mode a new file would.
        if (::fchmod(in, fileMode) != 0 || !HandOverWorkingFile(s.Listing, target.Path)) error = errno;
    } else if (error == 0) {
        error = CopyBytes(in, s.Listing.WorkingFile.Size(), target.Fd);
    }
    if (!target.Rename && target.Fd != STDOUT_FILENO && ::close(target.Fd) != 0 && error == 0) error = errno;
    if (error == 0) return true;
    SayWriteFailure(host, target.Path.empty() ? "stdout" : target.Path, std::strerror(error));
    return false;
}

} // namespace zorbix
