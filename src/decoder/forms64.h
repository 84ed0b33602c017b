#pragma once
// The handlers of DecodeSet64 that read the REX byte or the defaults of 64-bit code; the rows
// whose text depends on neither run the handlers of the 32-bit set. Operands are 32 bits by
// default, 64 with REX.W (which wins over 66h) and 16 with 66h; push, pop, near branches,
// calls and returns take 64 bits; addresses are 64 bits, 32 with 67h.
#include <cstdint>
#include <string_view>

#include "decoder/decode_context.h"
#include "decoder/registers64.h"
#include "decoder/text.h"

namespace zorbix {

struct Forms64 {
    // 40 to 4F: the REX byte counts for the opcode right behind it; in front of another
    // prefix (or REX byte) it counts for nothing and is shown as data ("db 48").
    static std::uint32_t Rex(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // The rows with a text of their own under REX.W or in 64-bit code ("cdqe", "movsq",
    // "pushfq").
    static std::uint32_t Fixed(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // The pair forms: byte or operand width, r/m first or reg first.
    template <bool Byte, bool RegFirst>
    static std::uint32_t Pair(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // 8C and 8E: the segment register and r/m of 16 bits.
    template <bool RegFirst>
    static std::uint32_t SegmentPair(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t AccImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t PushPop(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t XchgAcc(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // 90: nop, but with REX.B the exchange of r8 and the accumulator.
    static std::uint32_t Nop(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // C2, CA: "retfq" under REX.W.
    static std::uint32_t Imm16(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // E4 to E7: eax under REX.W with 66h, which it beats.
    static std::uint32_t InImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t OutImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t MovReg8Imm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // B8 to BF: imm64 with REX.W.
    static std::uint32_t MovRegImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t PushImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t PushImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t ImulImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t ImulImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Rel8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // E8, E9: rel32 whatever the prefixes.
    static std::uint32_t RelNear(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // A0 to A3: a 64-bit address, 32-bit under 67h.
    static std::uint32_t MoffsLoad(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t MoffsStore(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // 63: movsxd, a dword source extended to the operand width.
    static std::uint32_t Movsxd(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // C4, C5 and 62 are always VEX and EVEX here; "db xx" when no instruction follows.
    static std::uint32_t Vex(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // F2 and F3: the mandatory prefix of the instruction behind [REX] 0F (or F3 90), else as
    // LinePrefix.
    static std::uint32_t RepeatPrefix(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // F0, F2, F3 in front of an instruction: on its line, as the processor reads them ("repz
    // stosq", "lock cmpxchg [rbx], rsi"); in front of another prefix or of bytes that form no
    // instruction, a line of its own.
    static std::uint32_t LinePrefix(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // 9B: wait, or with the FPU's no-wait control instruction behind it the waiting form, one
    // instruction as objdump reads it ("fstsw ax" for 9B DF E0).
    static std::uint32_t Wait(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Group(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Escape(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t TwoByte(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
};

inline Width64 OperandWidth64(const DecoderState& d) {
    if (d.Rex & RexW) return Width64::Qword;
    return d.OperandSizeToggle ? Width64::Word : Width64::Dword;
}

// push, pop and the near branches through memory: 64 bits, 16 with 66h.
inline Width64 StackWidth64(const DecoderState& d) {
    return d.OperandSizeToggle && !(d.Rex & RexW) ? Width64::Word : Width64::Qword;
}

// The digits of a value of `width`.
inline int Digits64(Width64 width) {
    switch (width) {
    case Width64::Byte:
        return 2;
    case Width64::Word:
        return 4;
    case Width64::Dword:
        return 8;
    case Width64::Qword:
        break;
    }
    return 16;
}

// A value (sign-extended to 64 bits where it was) at the digits of `width`.
inline void PutValue64(TextOut& out, Width64 width, std::uint64_t v) {
    if (width == Width64::Qword)
        out.Hex16(v);
    else
        out.Hex(static_cast<std::uint32_t>(v), Digits64(width));
}

// The bytes of an immediate of the operand width: imm16, or imm32 (sign-extended under REX.W).
inline std::uint32_t ImmediateBytes64(Width64 width) {
    return width == Width64::Byte ? 1 : width == Width64::Word ? 2 : 4;
}

// Writes the immediate of `width` at `at` (ImmediateBytes64 of them) and gives the index of
// its last byte.
std::uint32_t PutImmediate64(const DecodeContext& c, TextOut& out, Width64 width, std::uint32_t at);

// reg, r/m with a source of its own width (movzx, movsx, movsxd): "movzx eax, byte ptr [rbx]",
// "movsx rax, cl". second is the index of the last opcode byte; gives the instruction's last.
std::uint32_t Extend64(DecodeContext& c, std::uint32_t opcode, std::uint32_t second, std::string_view mnemonic,
                       Width64 source);

// The text of a row of the one-byte map in 64-bit code, under REX.W or 66h where it differs.
std::string_view RowText64(const DecoderState& d, std::uint8_t opcode);

} // namespace zorbix
