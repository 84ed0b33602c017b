#pragma once
// A file written beside its target under a unique hidden name, and put in the target's place only
// once it is complete, so a failed save never destroys the file it was to replace. A replacement
// that is not committed is removed; the file it replaced is removed by a helper thread
// (FileRemovals).
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file_removals.h"

namespace zorbix {

class ReplacementFile {
  public:
    // The file it replaces goes through removals. Writes past failWritesAfter bytes fail as on a
    // full disk (a test's fault).
    explicit ReplacementFile(FileRemovals& removals, std::uint64_t failWritesAfter = UINT64_MAX)
        : Removals_(removals), FailWritesAfter_(failWritesAfter) {}
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { Discard(); }

    // Creates the file beside target (a link is followed to the file it names). False when the
    // target is something other than a regular file or no file can be made in its folder.
    bool Create(const std::string& target);
    int Fd() const { return Fd_; }
    // Of count bytes for offset, how many may be written: a test can make writes fail past a size.
    std::size_t Writable(std::uint64_t offset, std::size_t count) const;
    // Writes all of data at offset; false when any byte could not be written.
    bool WriteAt(const void* data, std::size_t count, std::uint64_t offset);
    // Closes the file and puts it in the target's place; false when either fails.
    bool Commit();
    void Discard();

  private:
    FileRemovals& Removals_;
    std::uint64_t FailWritesAfter_;
    int Fd_ = -1;
    std::string Temporary_;
    std::string Target_;
};

} // namespace zorbix
