#pragma once
// Where the handlers hand a line to the rows beyond the maps (modern_decode.h): the 0F rows the
// maps leave open, a mandatory prefix in front of 0F, and VEX and EVEX in 32-bit code.
#include <cstdint>
#include <optional>

#include "decoder/decode_context.h"
#include "decoder/modern_decode.h"

namespace zorbix {

// Decodes the line that starts at its first prefix byte (PrefixBytes before index) as one
// instruction of kind. With prefixSelects, only an instruction that the prefix byte at index
// selects counts. On success the text is written and the index of the line's last byte given.
std::optional<std::uint32_t> ModernRow(DecodeContext& c, std::uint32_t index, CodeKind kind, bool prefixSelects);

// The two steps of ModernRow: the instruction of the line (false when there is none, or the
// prefix does not select it), then its text; gives the index of the line's last byte.
bool DecodeModernLine(DecodeContext& c, std::uint32_t index, CodeKind kind, bool prefixSelects, ModernInstruction& m);
std::uint32_t WriteModernLine(DecodeContext& c, std::uint32_t index, CodeKind kind, const ModernInstruction& m);

// F2 and F3: the mandatory prefix of the instruction it selects when 0F follows, also behind
// operand or address size and segment prefixes (F3 66 0F B8 is popcnt ax), or for F3 when 90
// follows; otherwise "repnz" or "repz", a line of its own.
std::uint32_t RepeatPrefix(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
// The index of the first byte after index that is not an operand or address size or segment
// prefix, at most an instruction's length on.
std::uint32_t PastLegacyPrefixes(const DecodeContext& c, std::uint32_t index);

} // namespace zorbix
