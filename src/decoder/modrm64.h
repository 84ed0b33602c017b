#pragma once
// The ModR/M operand of 64-bit code: REX.B, REX.X and REX.R extend the register numbers, r/m
// 100 and 101 are told by their low three bits (r12 needs a SIB byte, [r13] a displacement),
// and mod 00 r/m 101 addresses relative to the next instruction. That target is printed as the
// bare address it names ("[0000000140003010]") and kept for the walk (RipRelative). The
// memory forms read as those of 32-bit code with 64-bit registers ("[rbp-08]",
// "[rsp + 4*r12 + 10]"), with 32-bit registers under 67h.
#include <cstdint>
#include <string_view>

#include "decoder/decode_context.h"
#include "decoder/registers64.h"

namespace zorbix {

// Writes OperandTextRM for the ModR/M byte at index + 1: the register of `width` for mod 11,
// else keyword (with its blank, or empty) and the memory form. opcode is the index of the
// opcode byte, whose address is CurrentAddress; trailing counts the immediate bytes after the
// operand, which a target relative to the next instruction needs. Gives index + the bytes
// after the ModR/M byte (SIB, displacement); the caller adds 1 for the ModR/M byte itself.
std::uint32_t BuildRm64(DecodeContext& c, std::uint32_t opcode, std::uint32_t index, Width64 width,
                        std::string_view keyword, std::uint32_t trailing);

// Writes OperandTextReg: the register of `width` that the reg field of modrm (with REX.R)
// selects.
void WriteReg64(DecoderState& d, std::uint8_t modrm, Width64 width);

// The size keyword of a memory operand of `width`, with its blank.
std::string_view SizeKeyword64(Width64 width);

} // namespace zorbix
