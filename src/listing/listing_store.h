#pragma once
// The listing lives in a working file on disk; three parallel arrays index its lines.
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
// A line composed in place: LineSpace gives room for MaxLineLength characters and the line end
// after the working file's buffered tail, and CommitLine takes the first length of them as
// WriteLine would take a text. Saves copying the line on the walks' hot path.
void GrowPending(WorkingFileHandle& f);
inline char* PendingLineSpace(WorkingFileHandle& f) {
    // The buffer made with the file always has the room: it is flushed before it fills.
    if (f.Pending.size() < f.PendingSize + MaxLineLength + 2) GrowPending(f);
    return f.Pending.data() + f.PendingSize;
}
inline char* LineSpace(DisassemblyState& s) { return PendingLineSpace(s.WorkingFile); }
void CommitLine(DisassemblyState& s, std::size_t length);
// printf-style WriteLine for header and annotation lines.
void WriteLineF(DisassemblyState& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteBlankLine(DisassemblyState& s);
// Takes back every line from lineCount on, out of the arrays and out of the working file.
void TruncateListing(DisassemblyState& s, std::uint32_t lineCount);
// Writes any buffered lines to disk; WriteOk tells whether it worked.
void FlushWorkingFile(DisassemblyState& s);

// The characters of line n, read into LineReadBuffer; empty for a line that does not exist.
std::string_view ReadLine(DisassemblyState& s, std::uint32_t n);
// Up to count leading characters of line n.
std::string_view ReadLinePrefix(DisassemblyState& s, std::uint32_t n, std::uint32_t count);
// Reads bytes of the working file at offset into dst; returns how many arrived.
std::size_t ReadWorkingFile(DisassemblyState& s, std::uint64_t offset, char* dst, std::size_t count);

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
