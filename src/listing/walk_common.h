#pragma once
// What both code walks share: reading the code, laying out an instruction line, progress,
// status and the early stops.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/host.h"
#include "app/state.h"

namespace zorbix {

// Reads RawImageSize bytes from CodeFileOffset into FileBuffer and zeroes the rest of the
// buffer, so the decoder may read past the last instruction. Returns the bytes read.
std::uint32_t ReadCodeRegion(DisassemblyState& s);

// An instruction line: the address field (with its trailing space), the bytes of buffer
// indices first to last as "%02X", spaces up to column 33, one space, the text. Returns the
// line's length; out holds MaxLineLength + 1 characters.
std::size_t ComposeInstructionLine(char* out, std::string_view addressField, const DisassemblyState& s,
                                   std::uint32_t first, std::uint32_t last, std::string_view text);

// Zero filler: a line "db %2u DUP(0)" for the run of zero bytes at index, at most 10 of them and
// never past WalkLength; BlankAfter is set when a nonzero byte or the end follows. Returns the
// run's last index.
std::uint32_t ZeroRunLine(DisassemblyState& s, std::uint32_t index);
// A "db 0" or "db 2 DUP(0)" filler line of bytes zero bytes, followed by two blank lines.
std::uint32_t ZeroFillerLine(DisassemblyState& s, std::uint32_t index, std::uint32_t bytes);

// Moves the progress bar at most once per 3 percent; returns the new last percent.
unsigned UpdateWalkProgress(Host& host, std::uint64_t index, std::uint64_t length, unsigned lastPercent);

// The line limit (or the 2^28-byte text limit) was reached: beep, status, message.
void ReportListingFull(DisassemblyState& s, Host& host, std::string_view statusText);
// A write to the working file failed: how far the walk got and how much space is left.
void ReportWriteFailure(DisassemblyState& s, Host& host, unsigned percent);

} // namespace zorbix
