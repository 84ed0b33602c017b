#pragma once
// The ModR/M operand of 64-bit code: REX.B, REX.X and REX.R extend the register numbers, r/m
// 100 and 101 are told by their low three bits (r12 needs a SIB byte, [r13] a displacement),
// and mod 00 r/m 101 addresses relative to the next instruction. That target is printed as the
// bare address it names ("[0000000140003010]") and kept for the walk (RipRelative). The
// memory forms read as those of 32-bit code with 64-bit registers ("[rbp-08]",
// "[rsp + 4*r12 + 10]"), with 32-bit registers under 67h.
#include <cstdint>
#include <string_view>

#include "decoder/code_bytes.h"
#include "decoder/decode_context.h"
#include "decoder/registers64.h"
#include "decoder/text.h"

namespace zorbix {

// The operands are appended to the text being written, in the order the text reads (no
// operand buffers in between, which the next read would have to wait for).
//
// Appends the memory form of the ModR/M byte at index + 1: keyword (with its blank, or empty),
// segment override and the form. opcode is the index of the byte whose address is
// CurrentAddress; trailing counts the immediate bytes after the operand, which a target
// relative to the next instruction needs. Gives index + the bytes after the ModR/M byte (SIB,
// displacement); the caller adds 1 for the ModR/M byte itself.
std::uint32_t PutMemory64(DecodeContext& c, TextOut& out, std::uint32_t opcode, std::uint32_t index,
                          std::string_view keyword, std::uint32_t trailing);

// The same for the r/m operand: for mod 11 the register of `width`.
inline std::uint32_t PutRm64(DecodeContext& c, TextOut& out, std::uint32_t opcode, std::uint32_t index, Width64 width,
                             std::string_view keyword = {}, std::uint32_t trailing = 0) {
    const std::uint8_t modrm = CodeByte(c, index + 1);
    if ((modrm >> 6) != 3) return PutMemory64(c, out, opcode, index, keyword, trailing);
    const std::uint8_t rex = c.Decoder.Rex;
    out.Put(Register64(width, Extended(rex, RexB, modrm), rex));
    return index;
}

// Appends the register of `width` that the reg field of modrm (with REX.R) selects.
inline void PutReg64(const DecoderState& d, TextOut& out, std::uint8_t modrm, Width64 width) {
    out.Put(Register64(width, Extended(d.Rex, RexR, modrm >> 3), d.Rex));
}

// Appends the mnemonic (with its blank) and the r/m and reg operands, reg first or not, and
// gives the index of the operand's last byte (the ModR/M byte or its SIB and displacement).
inline std::uint32_t PutPair64(DecodeContext& c, TextOut& out, std::uint32_t opcode, std::uint32_t index,
                               std::string_view mnemonic, bool regFirst, Width64 rmWidth, Width64 regWidth,
                               std::string_view keyword = {}, std::uint32_t trailing = 0) {
    const std::uint8_t modrm = CodeByte(c, index + 1);
    out.Put(mnemonic);
    if (regFirst) {
        PutReg64(c.Decoder, out, modrm, regWidth);
        out.Put(", ");
        return PutRm64(c, out, opcode, index, rmWidth, keyword, trailing) + 1;
    }
    const std::uint32_t last = PutRm64(c, out, opcode, index, rmWidth, keyword, trailing) + 1;
    out.Put(", ");
    PutReg64(c.Decoder, out, modrm, regWidth);
    return last;
}

// The bytes after the ModR/M byte at index + 1 (SIB, displacement), read without writing.
std::uint32_t ModrmTail64(const DecodeContext& c, std::uint32_t index);

// The size keyword of a memory operand of `width`, with its blank.
std::string_view SizeKeyword64(Width64 width);

} // namespace zorbix
