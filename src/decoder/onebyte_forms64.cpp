// The handlers of DecodeSet64 behind the rows of the one-byte map.
#include <cstring>

#include "decoder/code_bytes.h"
#include "decoder/decoder.h"
#include "decoder/forms64.h"
#include "decoder/handler_common.h"
#include "decoder/modern_rows.h"
#include "decoder/modern_rows64.h"
#include "decoder/modern_shapes.h"
#include "decoder/modrm.h"
#include "decoder/modrm64.h"
#include "decoder/onebyte_rows.h"

namespace zorbix {

namespace {

// Handlers return the index of the instruction's last byte, not its length. Operand writers placed
// in the argument list have run before Finish closes the text.
std::uint32_t Done(TextOut& out, std::uint32_t last) {
    out.Finish();
    return last;
}

// The step through int32 copies bit 31 into the upper half: FFFFFFF0 becomes FFFFFFFFFFFFFFF0. A
// direct cast from the unsigned value would fill it with zeros.
std::uint64_t SignExtended(std::uint32_t v) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
}
std::uint64_t SignExtended8(std::uint8_t v) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(v)));
}

// A branch target: `length` bytes from the opcode byte on, plus the displacement.
// A direct transfer's target, also raised for the walk.
void PutTarget(DecodeContext& c, std::uint8_t opcode, TextOut& out, std::uint32_t length, std::uint64_t rel) {
    const std::uint64_t target = std::uint64_t{c.Decoder.CurrentAddress} + length + rel;
    out.Hex16(c.AddressBase64 + target);
    RaiseTransfer(c.Decoder, opcode, target);
}

} // namespace

std::uint32_t PutImmediate64(const DecodeContext& c, TextOut& out, Width64 width, std::uint32_t at) {
    switch (width) {
    case Width64::Byte:
        out.Hex2(CodeByte(c, at));
        return at;
    case Width64::Word:
        out.Hex4(CodeWord(c, at));
        return at + 1;
    case Width64::Dword:
        out.Hex8(CodeDword(c, at));
        return at + 3;
    case Width64::Qword:
        break;
    }
    out.Hex16(SignExtended(CodeDword(c, at)));
    return at + 3;
}

std::uint32_t Extend64(DecodeContext& c, std::uint32_t opcode, std::uint32_t second, std::string_view mnemonic,
                       Width64 source) {
    TextOut out(c.Decoder);
    return Done(out, PutPair64(c, out, opcode, second, mnemonic, true, source, OperandWidth64(c.Decoder),
                               SizeKeyword64(source)));
}

template <bool Byte, bool RegFirst>
std::uint32_t Forms64::Pair(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const Width64 width = Byte ? Width64::Byte : OperandWidth64(c.Decoder);
    TextOut out(c.Decoder);
    return Done(out, PutPair64(c, out, index, index, OneByteMap[opcode].Text, RegFirst, width, width));
}
template std::uint32_t Forms64::Pair<true, false>(DecodeContext&, std::uint8_t, std::uint32_t);
template std::uint32_t Forms64::Pair<false, false>(DecodeContext&, std::uint8_t, std::uint32_t);
template std::uint32_t Forms64::Pair<true, true>(DecodeContext&, std::uint8_t, std::uint32_t);
template std::uint32_t Forms64::Pair<false, true>(DecodeContext&, std::uint8_t, std::uint32_t);

// The segment register is the plain three-bit reg field without REX.R: ModRM D8 gives (D8 >> 3) &
// 7 = 3.
template <bool RegFirst>
std::uint32_t Forms64::SegmentPair(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const std::string_view segment = SegmentRegisterNames[(CodeByte(c, index + 1) >> 3) & 7];
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    if (RegFirst) {
        out.Put(segment);
        out.Put(", ");
    }
    // PutRm64 gives the index before the operand's last byte, hence the + 1. RegFirst changes only
    // the order of the text; the bytes are read alike in both cases.
    const std::uint32_t last = PutRm64(c, out, index, index, Width64::Word) + 1;
    if (!RegFirst) {
        out.Put(", ");
        out.Put(segment);
    }
    return Done(out, last);
}
template std::uint32_t Forms64::SegmentPair<false>(DecodeContext&, std::uint8_t, std::uint32_t);
template std::uint32_t Forms64::SegmentPair<true>(DecodeContext&, std::uint8_t, std::uint32_t);

// The accumulator is implied by the opcode, so its number is a constant 0 and REX.B has no effect
// on it.
std::uint32_t Forms64::AccImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const DecoderState& d = c.Decoder;
    const Width64 width = OperandWidth64(d);
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Put(Register64(width, 0, d.Rex));
    out.Put(", ");
    return Done(out, PutImmediate64(c, out, width, index + 1));
}

// push and pop default to 64 bits without REX.W, so the width is StackWidth64 and not the operand
// width. The low opcode bits and REX.B name the register: 41 50 is push r8. The inc and dec rows
// of the same form do not get here, since DecodeSet64 puts the REX handler on 40 to 4F.
std::uint32_t Forms64::PushPop(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const DecoderState& d = c.Decoder;
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Put(Register64(StackWidth64(d), Extended(d.Rex, RexB, opcode), d.Rex));
    return Done(out, index);
}

// REX.B extends only the register named by the opcode, not the accumulator: 49 91 gives "xchg
// rax,r9". This form has no blank after the comma.
std::uint32_t Forms64::XchgAcc(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const DecoderState& d = c.Decoder;
    const Width64 width = OperandWidth64(d);
    TextOut out(c.Decoder);
    out.Put("xchg ");
    out.Put(Register64(width, 0, d.Rex));
    out.Put(',');
    out.Put(Register64(width, Extended(d.Rex, RexB, opcode), d.Rex));
    return Done(out, index);
}

// 90 is a nop only while it names register 0. With REX.B it names r8, so 49 90 is an exchange;
// that case leaves before a TextOut is made because XchgAcc makes its own.
std::uint32_t Forms64::Nop(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    if (c.Decoder.Rex & RexB) return XchgAcc(c, opcode, index);
    TextOut out(c.Decoder);
    out.Put("nop");
    return Done(out, index);
}

// The immediate stays two bytes whatever the operand size; only the mnemonic varies. 48 CA 08 00
// gives "retfq 0008".
std::uint32_t Forms64::Imm16(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(RowText64(c.Decoder, opcode));
    out.Hex4(CodeWord(c, index + 1));
    return Done(out, index + 2);
}

std::uint32_t Forms64::InImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("in ");
    out.Put(RowText64(c.Decoder, opcode));
    out.Put(", ");
    out.Hex2(CodeByte(c, index + 1));
    return Done(out, index + 1);
}

std::uint32_t Forms64::OutImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("out ");
    out.Hex2(CodeByte(c, index + 1));
    out.Put(", ");
    out.Put(RowText64(c.Decoder, opcode));
    return Done(out, index + 1);
}

// The whole REX byte goes to Register64 besides the extended number, since its mere presence
// changes byte registers 4 to 7: B4 names ah, 40 B4 names spl.
std::uint32_t Forms64::MovReg8Imm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const DecoderState& d = c.Decoder;
    TextOut out(c.Decoder);
    out.Put("mov ");
    out.Put(Register64(Width64::Byte, Extended(d.Rex, RexB, opcode), d.Rex));
    out.Put(", ");
    out.Hex2(CodeByte(c, index + 1));
    return Done(out, index + 1);
}

std::uint32_t Forms64::MovRegImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const DecoderState& d = c.Decoder;
    const Width64 width = OperandWidth64(d);
    TextOut out(c.Decoder);
    out.Put("mov ");
    out.Put(Register64(width, Extended(d.Rex, RexB, opcode), d.Rex));
    out.Put(", ");
    // Only the 64-bit form has a full eight-byte immediate; PutImmediate64 would read four bytes
    // and sign-extend them.
    if (width != Width64::Qword) return Done(out, PutImmediate64(c, out, width, index + 1));
    // The value is little-endian, so the high half at index + 5 is printed first. Bytes 88 77 66
    // 55 44 33 22 11 give 1122334455667788.
    out.Hex8(CodeDword(c, index + 5));
    out.Hex8(CodeDword(c, index + 1));
    return Done(out, index + 8);
}

// The immediate follows the stack width: with 64 bits it is four bytes, printed sign-extended to
// sixteen digits.
std::uint32_t Forms64::PushImm(DecodeContext& c, std::uint8_t, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("push ");
    return Done(out, PutImmediate64(c, out, StackWidth64(c.Decoder), index + 1));
}

// One byte is read but the value pushed is printed: 6A FF gives sixteen F digits at a 64-bit stack
// width.
std::uint32_t Forms64::PushImm8(DecodeContext& c, std::uint8_t, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("push ");
    PutValue64(out, StackWidth64(c.Decoder), SignExtended8(CodeByte(c, index + 1)));
    return Done(out, index + 1);
}

std::uint32_t Forms64::ImulImm(DecodeContext& c, std::uint8_t, std::uint32_t index) {
    const Width64 width = OperandWidth64(c.Decoder);
    TextOut out(c.Decoder);
    // A rip-relative address counts from the end of the instruction, so PutPair64 must be told how
    // many immediate bytes still follow the operand.
    const std::uint32_t last =
        PutPair64(c, out, index, index, "imul ", true, width, width, {}, ImmediateBytes64(width));
    out.Put(", ");
    return Done(out, PutImmediate64(c, out, width, last + 1));
}

std::uint32_t Forms64::ImulImm8(DecodeContext& c, std::uint8_t, std::uint32_t index) {
    const Width64 width = OperandWidth64(c.Decoder);
    TextOut out(c.Decoder);
    const std::uint32_t last = PutPair64(c, out, index, index, "imul ", true, width, width, {}, 1) + 1;
    out.Put(", ");
    PutValue64(out, width, SignExtended8(CodeByte(c, last)));
    return Done(out, last);
}

std::uint32_t Forms64::Rel8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    // E3 tests rcx, or ecx under 67h.
    if (opcode == 0xE3)
        out.Put(c.Decoder.AddressSizeToggle ? "jecxz " : "jrcxz ");
    else
        out.Put(OneByteMap[opcode].Text);
    PutTarget(c, opcode, out, 2, SignExtended8(CodeByte(c, index + 1)));
    return Done(out, index + 1);
}

std::uint32_t Forms64::RelNear(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    PutTarget(c, opcode, out, 5, SignExtended(CodeDword(c, index + 1)));
    c.Decoder.RelCallJmp = 1; // the walk looks for an import thunk at the target
    return Done(out, index + 4);
}

namespace {

// "[%016X]" with the segment override in front, or "[%08X]" under 67h; gives the index of the
// address's last byte.
std::uint32_t PutAbsoluteAddress64(const DecodeContext& c, TextOut& out, std::uint32_t index) {
    // The address size, not the operand size, sets the length of the offset: four bytes under 67h,
    // otherwise eight, printed high half first.
    out.Put(SegmentText(c.Decoder));
    out.Put('[');
    std::uint32_t last = index + 4;
    if (c.Decoder.AddressSizeToggle) {
        out.Hex8(CodeDword(c, index + 1));
    } else {
        out.Hex8(CodeDword(c, index + 5));
        out.Hex8(CodeDword(c, index + 1));
        last = index + 8;
    }
    out.Put(']');
    return last;
}

// al for A0 and A2, else the accumulator of the operand width.
const ShortText& MoffsRegister(const DecoderState& d, std::uint8_t opcode) {
    // Bit 0 of the opcode separates the byte forms from the wide ones, so 48 A1 loads rax.
    return Register64((opcode & 1) ? OperandWidth64(d) : Width64::Byte, 0, d.Rex);
}

} // namespace

// The row's own text, "al" or "eax", is not used because it cannot express rax.
std::uint32_t Forms64::MoffsLoad(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("mov ");
    out.Put(MoffsRegister(c.Decoder, opcode));
    out.Put(", ");
    return Done(out, PutAbsoluteAddress64(c, out, index));
}

std::uint32_t Forms64::MoffsStore(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("mov ");
    // The address is printed before the register, so its last index is kept until the line is
    // complete.
    const std::uint32_t last = PutAbsoluteAddress64(c, out, index);
    out.Put(", ");
    out.Put(MoffsRegister(c.Decoder, opcode));
    return Done(out, last);
}

// Replaces the arpl row of the shared map in 64-bit code. The source stays a dword and only the
// target widens: 48 63 C8 gives "movsxd rcx, eax".
std::uint32_t Forms64::Movsxd(DecodeContext& c, std::uint8_t, std::uint32_t index) {
    return Extend64(c, index, index, "movsxd ", Width64::Dword);
}

std::uint32_t Forms64::Vex(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    if (const std::optional<std::uint32_t> last = ModernRow(c, index, CodeKind::Code64, false)) return *last;
    return UndefinedOpcode(c, opcode, index);
}

std::uint32_t Forms64::RepeatPrefix(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const std::uint32_t at = PastLegacyPrefixes(c, index);
    std::uint8_t rex = 0, next = CodeByte(c, at);
    if ((next & 0xF0) == 0x40) {
        rex = next;
        next = CodeByte(c, at + 1);
    }
    std::uint32_t last = index;
    // Own rows and shapes for the prefix directly before [REX] 0F; behind other prefixes Zydis
    // decides.
    if (next == 0x0F && at == index + 1) {
        const std::uint32_t zeroF = at + (rex ? 1 : 0);
        if (!c.Decoder.OperandSizeToggle && OwnModernRow64(c, index, zeroF, opcode, rex, last)) return last;
        if (ModernRow64(c, index, true, last)) return last;
    } else if (next == 0x0F || (opcode == 0xF3 && next == 0x90 && at == index + 1)) {
        if (const std::optional<std::uint32_t> modern = ModernRow(c, index, CodeKind::Code64, true)) return *modern;
    }
    // A 0F row that the prefix selects nothing of keeps the prefix on a line of its own.
    if (next == 0x0F) {
        TextOut out(c.Decoder);
        out.Put(OneByteMap[opcode].Text);
        return Done(out, index);
    }
    return LinePrefix(c, opcode, index);
}

std::uint32_t Forms64::LinePrefix(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    DecoderState& d = c.Decoder;
    const std::string_view prefix = OneByteMap[opcode].Text;
    const std::uint8_t next = CodeByte(c, index + 1);
    // Another prefix behind it, or the line's room for prefixes spent: a line of its own.
    const bool alone =
        PrefixKinds[next] != 0 || next == 0xF0 || next == 0xF2 || next == 0xF3 || d.PrefixBytes == MaxPrefixBytes;
    if (!alone) {
        ++d.PrefixBytes;
        ++d.CurrentAddress; // relative targets count from the opcode byte
        d.OpcodeByte = next;
        const std::uint32_t last = DecodeSet64[next](c, next, index + 1);
        const std::string_view text(d.InstructionText, d.InstructionTextLength);
        if (!text.starts_with("db ")) {
            char instruction[sizeof d.InstructionText];
            std::memcpy(instruction, d.InstructionText, text.size());
            TextOut out(d);
            out.Put(prefix);
            out.Put(" ");
            out.Put(std::string_view(instruction, text.size()));
            return Done(out, last);
        }
        // No instruction behind it: the prefix keeps its line, the bytes behind start the next.
        --d.PrefixBytes;
        --d.CurrentAddress;
        d.OpcodeByte = opcode;
    }
    TextOut out(d);
    out.Put(prefix);
    return Done(out, index);
}

std::uint32_t Forms64::Wait(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    DecoderState& d = c.Decoder;
    const std::uint8_t next = CodeByte(c, index + 1), modrm = CodeByte(c, index + 2);
    const bool store = (next == 0xD9 || next == 0xDD) && (modrm >> 6) != 3 && ((modrm >> 3) & 7) >= 6;
    const bool waits = store || (next == 0xDF && modrm == 0xE0) || (next == 0xDB && (modrm == 0xE2 || modrm == 0xE3));
    if (waits && d.PrefixBytes < MaxPrefixBytes) {
        ++d.PrefixBytes;
        ++d.CurrentAddress;
        d.OpcodeByte = next;
        const std::uint32_t last = DecodeSet64[next](c, next, index + 1);
        // fnstsw ax, fnstcw, fnstenv, fnsave, fnclex, fninit: their waiting forms drop the n.
        char instruction[sizeof d.InstructionText];
        const std::size_t length = d.InstructionTextLength;
        std::memcpy(instruction, d.InstructionText, length);
        TextOut out(d);
        out.Put("f");
        out.Put(std::string_view(instruction + 2, length - 2));
        return Done(out, last);
    }
    TextOut out(d);
    out.Put(OneByteMap[opcode].Text);
    return Done(out, index);
}

} // namespace zorbix
