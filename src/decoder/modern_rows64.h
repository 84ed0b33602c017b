#pragma once
// The commonest rows beyond the maps in 64-bit code, with rows of their own: the scalar and
// packed SSE moves and arithmetic that compiled 64-bit code is full of, movd and movq, the
// conversions between general and SSE registers, cmovcc and the long nop. They are written by
// the 64-bit operand builders exactly as Zydis's decision and the formatter write them; every
// other form (another prefix mix, 67h, more than one segment override, a line past the longest
// instruction) stays with the rows remembered by their shape.
#include <cstdint>

#include "decoder/decode_context.h"

namespace zorbix {

// More than one segment override among the prefix bytes from `from` to `to` (exclusive): the
// one that counts in 64-bit code is Zydis's to tell, not the last one's text.
bool SeveralSegmentOverrides(const DecodeContext& c, std::uint32_t from, std::uint32_t to);

// The line whose 0F byte is at zeroF. opcode is the index of the byte whose address is
// CurrentAddress (the 0F byte, or the F2 or F3 in front of it); mandatory is 0, 66, F2 or F3
// (the last two only without 66h); rex is the REX byte in front of 0F, or 0. True when a row
// of its own wrote the line; the index of the line's last byte is left in last.
bool OwnModernRow64(DecodeContext& c, std::uint32_t opcode, std::uint32_t zeroF, std::uint8_t mandatory,
                    std::uint8_t rex, std::uint32_t& last);

} // namespace zorbix
