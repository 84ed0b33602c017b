#pragma once
// The rows beyond the maps in 64-bit code, remembered by the shape of their encoding. 64-bit
// code is full of them (scalar floating point is SSE there, and the padding between functions
// is the long nop), so Zydis decides each shape (prefixes, REX.W, opcode, ModR/M form) once,
// and every later instruction of that shape is written from the remembered decision with the
// 64-bit operand builders. A shape is kept only where the remembered form wrote exactly the
// text Zydis's did on its first instruction; VEX and EVEX rows, relative branches and operands
// the builders do not know always go to Zydis.
#include <cstdint>

#include "decoder/decode_context.h"

namespace zorbix {

// As ModernRow in 64-bit code, for a line whose opcode starts with 0F; the index of the line's
// last byte is left in last. (A plain result: an optional returned on this path stalls the
// store it is built with.)
bool ModernRow64(DecodeContext& c, std::uint32_t index, bool prefixSelects, std::uint32_t& last);

} // namespace zorbix
