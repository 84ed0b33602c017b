#include "decoder/onebyte_forms.h"

#include "decoder/code_bytes.h"
#include "decoder/handler_common.h"
#include "decoder/modrm.h"
#include "decoder/onebyte_rows.h"

namespace zorbix {

namespace {

// The 32-bit handlers also serve the rows that 16-bit code shares (in ax, dx and the like):
// there the kind of code decides, as it does for the word pair builder.
template <bool Code16>
std::string_view RowText(const DecodeContext& c, const OneByteRow& row) {
    const bool operand16 = Code16 ? OperandIs16<true>(c) : WordPairIs16(c);
    return operand16 && !row.Text16.empty() ? row.Text16 : row.Text;
}

template <bool Code16>
RegWidth OperandWidth(const DecodeContext& c) {
    return OperandIs16<Code16>(c) ? RegWidth::Word : RegWidth::Dword;
}

// An imm8 sign-extended to the operand width: "%04X" or "%08X".
template <bool Code16>
void PutExtendedImm8(const DecodeContext& c, TextOut& out, std::uint8_t imm) {
    out.Hex(static_cast<std::uint32_t>(static_cast<std::int8_t>(imm)), OperandIs16<Code16>(c) ? 4 : 8);
}

// An immediate of the operand width at `at`; gives the index of its last byte.
template <bool Code16>
std::uint32_t PutFullImm(const DecodeContext& c, TextOut& out, std::uint32_t at) {
    // The operand width decides both the digits and the length, so the returned index must come
    // from the same branch that read the value.
    if (OperandIs16<Code16>(c)) {
        out.Hex4(CodeWord(c, at));
        return at + 1;
    }
    out.Hex8(CodeDword(c, at));
    return at + 3;
}

// Callers may pass PutFullImm's result as `last`: the argument is evaluated before the body runs,
// so the immediate's digits are in the text before Finish.
std::uint32_t Done(TextOut& out, std::uint32_t last) {
    out.Finish();
    return last;
}

} // namespace

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Fixed(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(RowText<Code16>(c, OneByteMap[opcode]));
    return Done(out, index);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RmReg8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const std::uint32_t last = BuildBytePair(c, index, AddressIs16<Code16>(c)) + 1;
    TextOut out = WritePair(c.Decoder, OneByteMap[opcode].Text, false);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RmRegV(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const std::uint32_t last = BuildWordPair(c, index, AddressIs16<Code16>(c)) + 1;
    TextOut out = WritePair(c.Decoder, OneByteMap[opcode].Text, false);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RegRm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const std::uint32_t last = BuildBytePair(c, index, AddressIs16<Code16>(c)) + 1;
    TextOut out = WritePair(c.Decoder, OneByteMap[opcode].Text, true);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RegRmV(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const std::uint32_t last = BuildWordPair(c, index, AddressIs16<Code16>(c)) + 1;
    TextOut out = WritePair(c.Decoder, OneByteMap[opcode].Text, true);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RmSegment(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const std::uint32_t last = BuildSegmentPair(c, index, AddressIs16<Code16>(c)) + 1;
    TextOut out = WritePair(c.Decoder, OneByteMap[opcode].Text, false);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::SegmentRm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const std::uint32_t last = BuildSegmentPair(c, index, AddressIs16<Code16>(c)) + 1;
    TextOut out = WritePair(c.Decoder, OneByteMap[opcode].Text, true);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::AlImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Put("al, ");
    out.Hex2(CodeByte(c, index + 1));
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::AccImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Put(OperandIs16<Code16>(c) ? "ax, " : "eax, ");
    RaiseImmediateFlags<Code16>(c, OneByteMap[opcode]);
    return Done(out, PutFullImm<Code16>(c, out, index + 1));
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Register(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Put(RegisterName(OperandWidth<Code16>(c), opcode));
    return Done(out, index);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::XchgAcc(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(OperandIs16<Code16>(c) ? "xchg ax," : "xchg eax,");
    out.Put(RegisterName(OperandWidth<Code16>(c), opcode));
    return Done(out, index);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::MovReg8Imm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("mov ");
    out.Put(ByteRegisterNames[opcode & 7]);
    out.Put(", ");
    out.Hex2(CodeByte(c, index + 1));
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::MovRegImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("mov ");
    out.Put(RegisterName(OperandWidth<Code16>(c), opcode));
    out.Put(", ");
    RaiseImmediateFlags<Code16>(c, OneByteMap[opcode]);
    return Done(out, PutFullImm<Code16>(c, out, index + 1));
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::PushImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("push ");
    RaiseImmediateFlags<Code16>(c, OneByteMap[opcode]);
    return Done(out, PutFullImm<Code16>(c, out, index + 1));
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::PushImm8(DecodeContext& c, std::uint8_t, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("push ");
    PutExtendedImm8<Code16>(c, out, CodeByte(c, index + 1));
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::ImulImm(DecodeContext& c, std::uint8_t, std::uint32_t index) {
    const std::uint32_t last = BuildWordPair(c, index, AddressIs16<Code16>(c)) + 1;
    TextOut out = WritePair(c.Decoder, "imul ", true);
    out.Put(", ");
    return Done(out, PutFullImm<Code16>(c, out, last + 1));
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::ImulImm8(DecodeContext& c, std::uint8_t, std::uint32_t index) {
    const std::uint32_t last = BuildWordPair(c, index, AddressIs16<Code16>(c)) + 2;
    TextOut out = WritePair(c.Decoder, "imul ", true);
    out.Put(", ");
    PutExtendedImm8<Code16>(c, out, CodeByte(c, last));
    return Done(out, last);
}

// The offset is stored first, the selector after it; the text shows the selector first.
template <bool Code16>
std::uint32_t OneByteForms<Code16>::FarPointer(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    RaiseImmediateFlags<Code16>(c, OneByteMap[opcode]);
    if (OperandIs16<Code16>(c)) {
        out.Hex4(CodeWord(c, index + 3));
        out.Put(':');
        out.Hex4(CodeWord(c, index + 1));
        return Done(out, index + 4);
    }
    out.Hex4(CodeWord(c, index + 5));
    out.Put(':');
    out.Hex8(CodeDword(c, index + 1));
    return Done(out, index + 6);
}

namespace {

// "[%08X]" with the segment override in front, or "[%04X]" with 16-bit addressing; gives the
// index of the offset's last byte.
template <bool Code16>
std::uint32_t PutAbsoluteOffset(DecodeContext& c, TextOut& out, std::uint32_t index) {
    out.Put(SegmentText(c.Decoder));
    out.Put('[');
    std::uint32_t last = index + 2;
    // The address size, not the operand size, sets the offset's length, so the accumulator's width
    // has no effect on the returned index.
    if (AddressIs16<Code16>(c)) {
        out.Hex4(CodeWord(c, index + 1));
    } else {
        out.Hex8(CodeDword(c, index + 1));
        last = index + 4;
    }
    out.Put(']');
    return last;
}

} // namespace

template <bool Code16>
std::uint32_t OneByteForms<Code16>::MoffsLoad(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const OneByteRow& row = OneByteMap[opcode];
    TextOut out(c.Decoder);
    out.Put("mov ");
    out.Put(RowText<Code16>(c, row));
    out.Put(", ");
    const std::uint32_t last = PutAbsoluteOffset<Code16>(c, out, index);
    if constexpr (!Code16) {
        if (row.StringRef && !AddressIs16<Code16>(c)) c.Decoder.StringRefCandidate = 1;
    }
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::MoffsStore(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("mov ");
    const std::uint32_t last = PutAbsoluteOffset<Code16>(c, out, index);
    out.Put(", ");
    out.Put(RowText<Code16>(c, OneByteMap[opcode]));
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Imm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Hex2(CodeByte(c, index + 1));
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Imm16(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Hex4(CodeWord(c, index + 1));
    return Done(out, index + 2);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Enter(DecodeContext& c, std::uint8_t, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("enter ");
    // A word, then a byte, whatever the operand size: C8 10 00 01 reads "enter 0010, 01".
    out.Hex4(CodeWord(c, index + 1));
    out.Put(", ");
    out.Hex2(CodeByte(c, index + 3));
    return Done(out, index + 3);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::InImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("in ");
    out.Put(RowText<Code16>(c, OneByteMap[opcode]));
    out.Put(", ");
    out.Hex2(CodeByte(c, index + 1));
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::OutImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    TextOut out(c.Decoder);
    out.Put("out ");
    out.Hex2(CodeByte(c, index + 1));
    out.Put(", ");
    out.Put(RowText<Code16>(c, OneByteMap[opcode]));
    return Done(out, index + 1);
}

// aam and aad are known only with their usual base 0A.
template <bool Code16>
std::uint32_t OneByteForms<Code16>::AsciiAdjust(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    if (CodeByte(c, index + 1) != 0x0A) return UndefinedOpcode(c, opcode, index);
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Rel8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    const auto rel = static_cast<std::uint32_t>(static_cast<std::int8_t>(CodeByte(c, index + 1)));
    std::uint32_t target = c.Decoder.CurrentAddress + 2 + rel;
    int digits = 8;
    if constexpr (Code16) {
        target &= 0xFFFF;
        if (OperandIs16<true>(c)) digits = 4;
    }
    TextOut out(c.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Hex(target, digits);
    RaiseImmediateFlags<Code16>(c, OneByteMap[opcode]);
    RaiseTransfer(c.Decoder, opcode, target);
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RelNear(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    DecoderState& d = c.Decoder;
    TextOut out(d);
    out.Put(OneByteMap[opcode].Text);
    RaiseImmediateFlags<Code16>(c, OneByteMap[opcode]);
    if (OperandIs16<Code16>(c)) {
        d.BranchTarget16 = static_cast<std::uint16_t>(d.CurrentAddress + CodeWord(c, index + 1) + 3);
        out.Hex4(d.BranchTarget16);
        RaiseTransfer(d, opcode, d.BranchTarget16);
        return Done(out, index + 2);
    }
    std::uint32_t target = d.CurrentAddress + 5 + CodeDword(c, index + 1);
    if constexpr (Code16) {
        target &= 0xFFFF;
    } else {
        d.RelCallJmp = 1; // the walk looks for an import thunk at the target
    }
    out.Hex8(target);
    RaiseTransfer(d, opcode, target);
    return Done(out, index + 4);
}

// The member definitions are in this source file, so both instances have to be generated here for
// other files to link against them.
template struct OneByteForms<false>;
template struct OneByteForms<true>;

} // namespace zorbix
