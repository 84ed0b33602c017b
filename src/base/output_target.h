#pragma once
// The rules of every file the programs write (a listing, a project file, a PDF, the settings):
// what stands at the path decides how it is written.
// - A FIFO or a device is written where it stands, opened without waiting for a reader.
// - A regular file, or none, gets a new file made beside it and renamed onto it only once
//   complete; the new file takes the mode, owner and group of the file it replaces (as far as the
//   process may set them), else the mode a new file gets.
// - A link to an existing file is followed, and the file it names is replaced; a link to nothing
//   or to itself is refused, and so are folders and the files of the run that no output may
//   replace (the program being disassembled, the working file, an open project's files).
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorbix {

// The files of a run that no output may replace, each refused for its own reason.
enum class Refusal : std::uint8_t { None, InputFile, WorkingFile, ProjectListing, ProjectFile };

// The reason of a refusal as a line of the batch tools gives it ("It is the input file").
const char* RefusalReason(Refusal why);

// Files known by device and inode, so that every name of one (hard and symbolic links, "..") is
// caught.
class ProtectedFiles {
  public:
    void AddDescriptor(int fd, Refusal why);
    void AddPath(const std::string& path, Refusal why);
    // Takes out the files refused for why.
    void Allow(Refusal why);
    Refusal Of(const struct stat& st) const;

  private:
    struct Entry {
        dev_t Device;
        ino_t Inode;
        Refusal Why;
    };
    std::vector<Entry> Entries_;
};

// Why a target cannot be written.
struct TargetProblem {
    Refusal Refused = Refusal::None;
    int Error = 0;             // the system's reason, an errno
    bool DanglingLink = false; // a link to nothing: nothing is made through it
    bool NoReader = false;     // a FIFO nobody reads
    // The reason as a line of text: the refusal's, the system's or the link's.
    std::string Reason() const;
};

struct OutputTarget {
    std::string Path;    // the file written: the name given, its links followed
    std::string Folder;  // Path's folder, where a replacement of it is made
    bool Stream = false; // a FIFO or a device: written where it stands
};

// What path names for writing, under the rules above; nothing, with problem set, when it cannot
// be written (a folder that takes no files shows only when the file is made, MakeableIn tells it
// earlier).
std::optional<OutputTarget> ResolveOutputTarget(const std::string& path, const ProtectedFiles& guarded,
                                                TargetProblem& problem);
// A target resolved as a FIFO or device, opened for writing where it stands: without waiting for
// a reader (a FIFO without one fails at once), then made blocking for the writes. The
// descriptor, or -1 with problem set.
int OpenStreamTarget(const OutputTarget& target, TargetProblem& problem);
// Whether a file can be made in folder, found the surest way: one is made there and removed at
// once. 0, or the errno.
int MakeableIn(const std::string& folder);

// The mode a new file gets: 0666 less the process's umask.
mode_t NewFileMode();
// Gives the file open as fd, about to be renamed onto target, the mode, owner and group of the
// regular file at target (the owner and group where the process may set them), or the mode of a
// new file when none stands there. False with errno set when the mode cannot be set.
bool TakeOverAttributes(int fd, const std::string& target);

} // namespace zorbix
