#pragma once
// The working file that holds a listing's text while it is made and read. Lines are appended
// through a buffer, the tail, which goes to the file once it is full: a full tail is written
// behind (WriteBehind) while the next one fills, and the file's space is claimed ahead of the
// writes (SpaceReservation). Readers read by offset once the bytes they want are in the file, so
// no file position is shared. A handle that goes away waits for its write in flight, closes its
// file and removes it unless a project owns it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/capacities.h"
#include "listing/space_reservation.h"
#include "listing/write_behind.h"

namespace zorbix {

// A full tail holds this many bytes.
inline constexpr std::size_t FlushThreshold = 1u << 20;

class WorkingFileHandle {
  public:
    WorkingFileHandle() = default;
    WorkingFileHandle(WorkingFileHandle&& other) noexcept { *this = std::move(other); }
    // Closes (and removes) this file first; both writes in flight end before any buffer changes
    // hands.
    WorkingFileHandle& operator=(WorkingFileHandle&& other) noexcept;
    ~WorkingFileHandle() { Reset(); }

    // Creates the file exclusively under a unique hidden name in folder, for a listing of about
    // expectedBytes: its tail and its claim on the disk are sized for that. False, with errno set
    // and the handle empty, when no file can be made there.
    bool Create(const std::string& folder, std::uint64_t expectedBytes);
    // A listing file made elsewhere (a project's), open as fd, of size bytes: appended to after
    // them if written at all, never removed.
    static WorkingFileHandle Adopt(int fd, std::string path, std::uint64_t size);
    // Empties the handle for lines held in memory only (a piece of a walk made on another
    // core): its tail never goes to a file, and has room for about bytes of them.
    void KeepInMemory(std::size_t bytes);
    // Closes the file and removes it unless a project owns it; the handle is left empty.
    void Reset();
    // For tests: writes that would reach past this many bytes of the file fail as on a full disk.
    void FailWritesAfter(std::uint64_t bytes) { F_.FailWritesAfter = bytes; }

    int Fd() const { return F_.Fd; }
    const std::string& Path() const { return F_.Path; }
    // Bytes appended so far, the tail's included.
    std::uint64_t Size() const { return F_.Size; }
    // The bytes appended since the last flush, from offset Size() minus their count on; all of
    // them in a handle that keeps its lines in memory.
    const char* Tail() const { return F_.Tail.data(); }
    // Whether bytes up to end are in the file, with no write in flight.
    bool InFile(std::uint64_t end) const { return !F_.Behind.InFlight() && end <= F_.Size - F_.TailSize; }
    bool WriteInFlight() const { return F_.Behind.InFlight(); }
    // The last write failed: lines are written through, one by one, until one succeeds.
    bool WriteFailed() const { return F_.WriteFailed; }
    // The errno of the first failed write, kept: the file is not whole. 0 when none failed.
    int WriteError() const { return F_.WriteError; }

    // Room for a line of up to MaxLineLength characters and its line end after the tail.
    char* LineSpace() {
        // The tail made with the file always has the room: it is flushed before it fills.
        if (F_.Tail.size() < F_.TailSize + MaxLineLength + 2) GrowTail(MaxLineLength + 2);
        return F_.Tail.data() + F_.TailSize;
    }
    // Ends the count characters at LineSpace with "\r\n" and takes them into the tail, which then
    // goes to the file when it is full or a write has failed. False when a write failed.
    bool AppendLine(std::size_t count) {
        char* end = F_.Tail.data() + F_.TailSize + count;
        end[0] = '\r';
        end[1] = '\n';
        F_.TailSize += count + 2;
        F_.Size += count + 2;
        return (F_.TailSize < F_.FlushAt && !F_.WriteFailed) || Flush();
    }
    // Appends count bytes (whole lines) to the tail without a flush.
    void AppendBytes(const char* bytes, std::size_t count);
    // Bytes the tail takes before it is full.
    std::size_t RoomBeforeFlush() const { return F_.FlushAt - F_.TailSize; }

    // Writes the tail: a full one behind, while the next one fills (a failure shows at the next
    // flush). On failure the tail is dropped: the index still counts those lines, and readers
    // get short reads for them, never bytes of another line. False when a write failed.
    bool Flush() { return WriteTail(true); }
    // The same with count bytes from more after the tail, appended without being copied in;
    // more must stay until the write is done (WaitForWriteFrom).
    bool FlushWith(const char* more, std::size_t count) { return WriteTail(true, more, count); }
    // Whether bytes wait for the file: a tail, or a write in flight.
    bool HasUnwritten() const { return F_.TailSize != 0 || F_.Behind.InFlight(); }
    // Writes the tail here and now and waits for the write in flight. False when a write failed.
    bool WriteOut() { return WriteTail(false); }
    // Waits for the write in flight when it reads from other's tail; a failure shows at the next
    // flush, as it would have without the wait.
    void WaitForWriteFrom(const WorkingFileHandle& other);
    // Waits for the write in flight; false when it failed.
    bool FinishWrite();
    // Takes back every byte from size on, out of the tail or the file. False when the write in
    // flight or the cut failed.
    bool TruncateTo(std::uint64_t size);
    // After a failed write: the first byte that a failed write did not put in the file, told
    // once; none when every write so far went in.
    std::optional<std::uint64_t> TakeLoss();
    // Once the last line is written: gives back the space claimed beyond the file's end.
    void ReleaseReservedSpace();
    // Renames the file onto target; from then on it is target's, and the handle no longer
    // removes it. False with errno set when the rename failed.
    bool RenameTo(const std::string& target);

  private:
    bool WriteTail(bool behind, const char* more = nullptr, std::size_t moreCount = 0);
    void GrowTail(std::size_t room);
    // Takes in what a finished write did not write; false when it failed.
    bool TakeIn(const std::optional<WriteLoss>& loss);

    // Everything the handle holds, moved and reset whole.
    struct Fields {
        int Fd = -1;
        std::string Path;
        int TemporarySlot = -1; // where the ending signals find the path (temporary_files.h)
        bool OwnedByProject = false;
        std::uint64_t Size = 0;
        TextBuffer Tail; // room for the bytes appended and not yet flushed
        std::size_t TailSize = 0;
        // The tail goes to the file once it holds this many bytes; lines kept in memory never do.
        std::size_t FlushAt = FlushThreshold;
        bool WriteFailed = false;
        std::optional<WriteLoss> WaitedLoss; // of a write waited for early: the next flush tells it
        std::uint64_t LostFrom = UINT64_MAX; // the first byte that a failed write did not put in the file
        int WriteError = 0;
        std::uint64_t FailWritesAfter = UINT64_MAX;
        WriteBehind Behind;
        SpaceReservation Reservation;
    };
    Fields F_;
};

} // namespace zorbix
