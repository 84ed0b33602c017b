#pragma once
// The listing lives in a working file on disk; three parallel arrays index its lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/host.h"
#include "app/state.h"

namespace zorbix {

inline constexpr std::uint32_t FoundMark = 0x10000000;
inline constexpr std::uint32_t ImportRefMark = 0x20000000;
inline constexpr std::uint32_t ExportMark = 0x40000000;
inline constexpr std::uint32_t StringRefMark = 0x80000000;

// Sizes the line arrays for a walk over codeBytes bytes of code. Shows its own message.
bool AllocateLineArrays(DisassemblyState& s, Host& host, std::uint32_t codeBytes);

// Creates the working file exclusively under a unique hidden name in the current directory,
// falling back to the system temporary directory. False when neither works.
bool CreateWorkingFile(DisassemblyState& s);
void DeleteWorkingFile(DisassemblyState& s);
// Closes a working file and removes it from disk unless a project owns it.
void DiscardWorkingFile(WorkingFileHandle& file);

void WriteLine(DisassemblyState& s, std::string_view text);
// printf-style WriteLine for header and annotation lines.
void WriteLineF(DisassemblyState& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteBlankLine(DisassemblyState& s);
// Takes back every line from lineCount on, out of the arrays and out of the working file.
void TruncateListing(DisassemblyState& s, std::uint32_t lineCount);
// Writes any buffered lines to disk and waits for them; WriteOk tells whether it worked.
void FlushWorkingFile(DisassemblyState& s);

// The characters of line n, read into LineReadBuffer; empty for a line that does not exist.
std::string_view ReadLine(DisassemblyState& s, std::uint32_t n);
// Up to count leading characters of line n.
std::string_view ReadLinePrefix(DisassemblyState& s, std::uint32_t n, std::uint32_t count);
// Reads bytes of the working file at offset into dst; returns how many arrived.
std::size_t ReadWorkingFile(DisassemblyState& s, std::uint64_t offset, char* dst, std::size_t count);

// Lines composed in place. A walk lays its lines out straight in the working file's buffer:
// LineSpace gives room for MaxLineLength characters and the line end after the buffered tail,
// and CommitLine, called next, takes the first length of them as WriteLine would take a text.
// They run once per listing line, so they are inline, CommitLine always.

// The buffered tail goes to the file once it holds this many bytes.
inline constexpr std::size_t FlushThreshold = 1u << 20;
void GrowPending(WorkingFileHandle& f);
// Writes the buffered tail, a full one behind (while the next one fills; a failure shows at the
// next flush). On failure the tail is dropped: the index still counts those lines, and readers
// get short reads for them, never bytes of another line. False when a write failed.
bool FlushPending(WorkingFileHandle& f);

inline char* PendingLineSpace(WorkingFileHandle& f) {
    // The buffer made with the file always has the room: it is flushed before it fills.
    if (f.Pending.size() < f.PendingSize + MaxLineLength + 2) GrowPending(f);
    return f.Pending.data() + f.PendingSize;
}
inline char* LineSpace(DisassemblyState& s) {
    return PendingLineSpace(s.WorkingFile);
}

// Ends the count characters at PendingLineSpace, which made the room, with "\r\n" and takes
// them into the tail.
inline void AppendLineEnd(WorkingFileHandle& f, std::size_t count) {
    char* end = f.Pending.data() + f.PendingSize + count;
    end[0] = '\r';
    end[1] = '\n';
    f.PendingSize += count + 2;
    f.Size += count + 2;
}

[[gnu::always_inline]] inline void CommitLine(DisassemblyState& s, std::size_t length) {
    if (s.LoadedFromProject) return;
    length = std::min(length, MaxLineLength);
    s.WriteOk = true;
    WorkingFileHandle& f = s.WorkingFile;
    const std::uint32_t n = s.LineCount;
    // Never index past the arrays or past the offsets the index can hold.
    if (n >= s.MaxLines || f.Size + length + 2 > MaxWorkingFileBytes) {
        s.StringRefPending = false;
        return;
    }
    std::uint32_t marks = 0;
    if (s.ImportRefPending) marks |= ImportRefMark;
    if (s.ExportLinePending) marks |= ExportMark;
    if (s.StringRefPending) marks |= StringRefMark;
    s.LineIndex[n] = static_cast<std::uint32_t>(f.Size) | marks;
    s.LineSizes[n] = static_cast<std::uint8_t>(length);
    if (marks != 0) s.LineColours[n] = static_cast<std::uint16_t>((length & 0xFF) << 8);
    s.LineCount = n + 1;
    s.LinesStored = std::max(s.LinesStored, n + 1);
    AppendLineEnd(f, length);
    if (f.PendingSize >= FlushThreshold || f.WriteFailed) s.WriteOk = FlushPending(f);
    s.StringRefPending = false;
}

// True when a walk must stop: 200 lines short of MaxLines, or the text within a megabyte (room
// for one instruction's lines and the trailer) of the 2^28 bytes that line offsets address.
inline bool ListingNearCapacity(const DisassemblyState& s) {
    return s.LineCount + 200 >= s.MaxLines || s.WorkingFile.Size + (1u << 20) >= MaxWorkingFileBytes;
}

// Address lookups: line number plus one, or 0 when no line carries the key.
std::uint32_t FindAddressLine32(DisassemblyState& s, std::string_view key);
std::uint32_t FindAddressLine16(DisassemblyState& s, std::string_view key, std::uint32_t startLine,
                                bool allowNearest);

} // namespace zorbix
