#pragma once
// A file written beside its target under a unique hidden name, and put in the target's place only
// once it is complete, so a failed save never destroys the file it was to replace. A replacement
// that is not committed is removed; the file it replaced is removed by a helper thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "listing/write_fault.h"

namespace zorbix {

// Waits until the files that saves replaced are removed; the program's exit waits for them too.
void FinishRemovals();

class ReplacementFile {
  public:
    explicit ReplacementFile(SavedFile kind) : Kind_(kind) {}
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
    SavedFile Kind_;
    int Fd_ = -1;
    std::string Temporary_;
    std::string Target_;
};

} // namespace zorbix
