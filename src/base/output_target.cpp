#include "base/output_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/temporary_files.h"

namespace zorbix {

const char* RefusalReason(Refusal why) {
    switch (why) {
    case Refusal::InputFile:
        return "It is the input file";
    case Refusal::WorkingFile:
        return "It is the working file of the listing";
    case Refusal::ProjectListing:
        return "It is the listing of the open project";
    case Refusal::ProjectFile:
        return "It is the project file of the open project";
    case Refusal::None:
        break;
    }
    return "";
}

void ProtectedFiles::AddDescriptor(int fd, Refusal why) {
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) Entries_.push_back({st.st_dev, st.st_ino, why});
}

void ProtectedFiles::AddPath(const std::string& path, Refusal why) {
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) Entries_.push_back({st.st_dev, st.st_ino, why});
}

void ProtectedFiles::Allow(Refusal why) {
    std::erase_if(Entries_, [why](const Entry& e) { return e.Why == why; });
}

Refusal ProtectedFiles::Of(const struct stat& st) const {
    for (const Entry& e : Entries_)
        if (e.Device == st.st_dev && e.Inode == st.st_ino) return e.Why;
    return Refusal::None;
}

std::string TargetProblem::Reason() const {
    if (Refused != Refusal::None) return RefusalReason(Refused);
    if (DanglingLink) return "not writing through dangling symlink";
    if (NoReader) return "No process reads the FIFO";
    return std::strerror(Error);
}

namespace {

std::optional<OutputTarget> Fails(TargetProblem& problem, int error) {
    problem.Error = error;
    return std::nullopt;
}

// The longest file name the folder takes.
std::size_t NameRoom(const std::string& folder) {
    const long room = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return room > 0 ? static_cast<std::size_t>(room) : NAME_MAX;
}

} // namespace

std::optional<OutputTarget> ResolveOutputTarget(const std::string& given, const ProtectedFiles& guarded,
                                                TargetProblem& problem) {
    problem = {};
    if (given.empty()) return Fails(problem, ENOENT);
    OutputTarget target{.Path = given};
    struct stat st {};
    if (::lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Written through, as a shell's redirection writes it: renamed onto, the link itself
        // would be replaced. A link to nothing makes nothing.
        char* resolved = ::realpath(given.c_str(), nullptr);
        if (!resolved) {
            if (errno != ENOENT) return Fails(problem, errno);
            problem.DanglingLink = true;
            return std::nullopt;
        }
        target.Path = resolved;
        std::free(resolved);
    }
    const std::filesystem::path path(target.Path);
    const std::string name = path.filename().string();
    target.Folder = path.parent_path().string();
    if (target.Folder.empty()) target.Folder = ".";
    if (::stat(target.Path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fails(problem, EISDIR);
        problem.Refused = guarded.Of(st);
        if (problem.Refused != Refusal::None) return std::nullopt;
        target.Stream = !S_ISREG(st.st_mode);
        return target;
    }
    // A missing folder (or a file where a folder should be) shows when the file is made there.
    if (errno != ENOENT && errno != ENOTDIR) return Fails(problem, errno);
    // A file yet to be made: its name must be one the folder can take, or the rename that puts it
    // in place would fail only once the whole file is written.
    if (name.empty() || name == "." || name == "..") return Fails(problem, EISDIR);
    if (target.Path.size() >= PATH_MAX || name.size() > NameRoom(target.Folder)) return Fails(problem, ENAMETOOLONG);
    return target;
}

int OpenStreamTarget(const OutputTarget& target, TargetProblem& problem) {
    problem = {};
    const int fd = ::open(target.Path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        problem.Error = errno;
        problem.NoReader = errno == ENXIO && ::stat(target.Path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // A regular file put there since it was looked at is replaced, never written over.
        problem.Error = S_ISREG(st.st_mode) ? EAGAIN : errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

int MakeableIn(const std::string& folder) {
    std::string path;
    int slot = -1;
    const int fd = CreateTemporaryFileIn(folder, path, slot);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(path.c_str());
    UnregisterTemporaryFile(slot);
    return 0;
}

mode_t NewFileMode() {
    // Read where the kernel tells it: setting the mask to learn it would race with the threads
    // that make files meanwhile.
    mode_t mask = 022;
    bool known = false;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (!known && std::fgets(line, sizeof line, status))
            known = std::sscanf(line, "Umask: %o", &value) == 1;
        if (known) mask = static_cast<mode_t>(value);
        std::fclose(status);
    }
    if (!known) {
        mask = ::umask(022);
        ::umask(mask);
    }
    return 0666 & ~mask;
}

bool TakeOverAttributes(int fd, const std::string& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return ::fchmod(fd, NewFileMode()) == 0;
    struct stat own {};
    if (::fstat(fd, &own) == 0 && (own.st_uid != old.st_uid || own.st_gid != old.st_gid)) {
        // Only root may give a file away; anyone may pass it to a group of their own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // After the owner: a change of owner clears the set-user and set-group bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

} // namespace zorbix
