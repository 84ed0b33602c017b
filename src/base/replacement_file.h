#pragma once
// A file written to its target under the rules of output_target.h: a FIFO or a device where it
// stands, anything else as a new file under a short hidden name beside the target, put in the
// target's place only once it is complete, so a failed write never destroys the file it was to
// replace. A replacement not committed is removed, and so it is by an ending signal meanwhile.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file_removals.h"
#include "base/output_target.h"

namespace zorbix {

class ReplacementFile {
  public:
    // With removals, the file a replacement takes the place of goes through them (a large file is
    // removed off the caller's path); without, it goes at once. Writes past failWritesAfter bytes
    // fail as on a full disk (a test's fault).
    explicit ReplacementFile(FileRemovals* removals = nullptr, std::uint64_t failWritesAfter = UINT64_MAX)
        : Removals_(removals), FailWritesAfter_(failWritesAfter) {}
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { Discard(); }

    // Gets a resolved target ready: a stream opened, or the new file made beside it. False with
    // problem set.
    bool Create(const OutputTarget& target, TargetProblem& problem);
    // The same for path, resolved first with guarded refused.
    bool Create(const std::string& path, TargetProblem& problem, const ProtectedFiles& guarded = {});
    int Fd() const { return Fd_; }
    // A FIFO or device: the bytes go straight to the target, in order.
    bool IsStream() const { return Stream_; }
    // Of count bytes for offset, how many may be written: a test can make writes fail past a size.
    std::size_t Writable(std::uint64_t offset, std::size_t count) const;
    // Writes all of data at offset (on a stream, offset is where the last write ended); false,
    // with Error set, when any byte could not be written.
    bool WriteAt(const void* data, std::size_t count, std::uint64_t offset);
    // Completes the file: synced first when sync is set (a small file that must come through a
    // crash whole), given the attributes of the file it replaces and closed. False, with Error
    // set, when any of it fails; the target is then as it was.
    bool Complete(bool sync = false);
    // Puts the completed file in the target's place (a stream is there already). False, with
    // Error set, when the rename fails.
    bool PutInPlace();
    bool Commit(bool sync = false) { return Complete(sync) && PutInPlace(); }
    void Discard();
    // The errno of the first failure.
    int Error() const { return Error_; }
    // Records a failure of the writes made on Fd() from outside.
    void Failed(int error) {
        if (Error_ == 0) Error_ = error;
    }
    // Counts count bytes that went to the stream from outside (a kernel copy).
    void WroteOutside(std::uint64_t count) { StreamAt_ += count; }

  private:
    FileRemovals* Removals_;
    std::uint64_t FailWritesAfter_;
    int Fd_ = -1;
    int Slot_ = -1; // where the temporary name is registered for the ending signals
    bool Stream_ = false;
    bool Completed_ = false;
    std::uint64_t StreamAt_ = 0; // bytes written to a stream
    int Error_ = 0;
    std::string Temporary_;
    std::string Target_;
};

} // namespace zorbix
