#include "decoder/onebyte_forms.h"

#include "decoder/code_bytes.h"
#include "decoder/handler_common.h"
#include "decoder/modrm.h"
#include "decoder/onebyte_map.h"

namespace zorbix {

namespace {

// The 32-bit handlers also serve the rows that 16-bit code shares (in ax, dx and the like):
// there the kind of code decides, as it does for the word pair builder.
template <bool Code16> std::string_view RowText(const DisassemblyState& s, const OneByteRow& row) {
    const bool operand16 = Code16 ? OperandIs16<true>(s) : WordPairIs16(s);
    return operand16 && !row.Text16.empty() ? row.Text16 : row.Text;
}

template <bool Code16> RegWidth OperandWidth(const DisassemblyState& s) {
    return OperandIs16<Code16>(s) ? RegWidth::Word : RegWidth::Dword;
}

// An imm8 sign-extended to the operand width: "%04X" or "%08X".
template <bool Code16>
void PutExtendedImm8(const DisassemblyState& s, TextOut& out, std::uint8_t imm) {
    out.Hex(static_cast<std::uint32_t>(static_cast<std::int8_t>(imm)),
            OperandIs16<Code16>(s) ? 4 : 8);
}

// An immediate of the operand width at `at`; gives the index of its last byte.
template <bool Code16>
std::uint32_t PutFullImm(const DisassemblyState& s, TextOut& out, std::uint32_t at) {
    if (OperandIs16<Code16>(s)) {
        out.Hex4(CodeWord(s, at));
        return at + 1;
    }
    out.Hex8(CodeDword(s, at));
    return at + 3;
}

std::uint32_t Done(TextOut& out, std::uint32_t last) {
    out.Finish();
    return last;
}

} // namespace

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Fixed(DisassemblyState& s, std::uint8_t opcode,
                                          std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put(RowText<Code16>(s, OneByteMap[opcode]));
    return Done(out, index);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RmReg8(DisassemblyState& s, std::uint8_t opcode,
                                           std::uint32_t index) {
    const std::uint32_t last = BuildBytePair(s, index, AddressIs16<Code16>(s)) + 1;
    TextOut out = WritePair(s.Decoder, OneByteMap[opcode].Text, false);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RmRegV(DisassemblyState& s, std::uint8_t opcode,
                                           std::uint32_t index) {
    const std::uint32_t last = BuildWordPair(s, index, AddressIs16<Code16>(s)) + 1;
    TextOut out = WritePair(s.Decoder, OneByteMap[opcode].Text, false);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RegRm8(DisassemblyState& s, std::uint8_t opcode,
                                           std::uint32_t index) {
    const std::uint32_t last = BuildBytePair(s, index, AddressIs16<Code16>(s)) + 1;
    TextOut out = WritePair(s.Decoder, OneByteMap[opcode].Text, true);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RegRmV(DisassemblyState& s, std::uint8_t opcode,
                                           std::uint32_t index) {
    const std::uint32_t last = BuildWordPair(s, index, AddressIs16<Code16>(s)) + 1;
    TextOut out = WritePair(s.Decoder, OneByteMap[opcode].Text, true);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RmSegment(DisassemblyState& s, std::uint8_t opcode,
                                              std::uint32_t index) {
    const std::uint32_t last = BuildSegmentPair(s, index, AddressIs16<Code16>(s)) + 1;
    TextOut out = WritePair(s.Decoder, OneByteMap[opcode].Text, false);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::SegmentRm(DisassemblyState& s, std::uint8_t opcode,
                                              std::uint32_t index) {
    const std::uint32_t last = BuildSegmentPair(s, index, AddressIs16<Code16>(s)) + 1;
    TextOut out = WritePair(s.Decoder, OneByteMap[opcode].Text, true);
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::AlImm8(DisassemblyState& s, std::uint8_t opcode,
                                           std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Put("al, ");
    out.Hex2(CodeByte(s, index + 1));
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::AccImm(DisassemblyState& s, std::uint8_t opcode,
                                           std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Put(OperandIs16<Code16>(s) ? "ax, " : "eax, ");
    RaiseImmediateFlags<Code16>(s, OneByteMap[opcode]);
    return Done(out, PutFullImm<Code16>(s, out, index + 1));
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Register(DisassemblyState& s, std::uint8_t opcode,
                                             std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Put(RegisterName(OperandWidth<Code16>(s), opcode));
    return Done(out, index);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::XchgAcc(DisassemblyState& s, std::uint8_t opcode,
                                            std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put(OperandIs16<Code16>(s) ? "xchg ax," : "xchg eax,");
    out.Put(RegisterName(OperandWidth<Code16>(s), opcode));
    return Done(out, index);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::MovReg8Imm8(DisassemblyState& s, std::uint8_t opcode,
                                                std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put("mov ");
    out.Put(ByteRegisterNames[opcode & 7]);
    out.Put(", ");
    out.Hex2(CodeByte(s, index + 1));
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::MovRegImm(DisassemblyState& s, std::uint8_t opcode,
                                              std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put("mov ");
    out.Put(RegisterName(OperandWidth<Code16>(s), opcode));
    out.Put(", ");
    RaiseImmediateFlags<Code16>(s, OneByteMap[opcode]);
    return Done(out, PutFullImm<Code16>(s, out, index + 1));
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::PushImm(DisassemblyState& s, std::uint8_t opcode,
                                            std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put("push ");
    RaiseImmediateFlags<Code16>(s, OneByteMap[opcode]);
    return Done(out, PutFullImm<Code16>(s, out, index + 1));
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::PushImm8(DisassemblyState& s, std::uint8_t,
                                             std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put("push ");
    PutExtendedImm8<Code16>(s, out, CodeByte(s, index + 1));
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::ImulImm(DisassemblyState& s, std::uint8_t,
                                            std::uint32_t index) {
    const std::uint32_t last = BuildWordPair(s, index, AddressIs16<Code16>(s)) + 1;
    TextOut out = WritePair(s.Decoder, "imul ", true);
    out.Put(", ");
    return Done(out, PutFullImm<Code16>(s, out, last + 1));
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::ImulImm8(DisassemblyState& s, std::uint8_t,
                                             std::uint32_t index) {
    const std::uint32_t last = BuildWordPair(s, index, AddressIs16<Code16>(s)) + 2;
    TextOut out = WritePair(s.Decoder, "imul ", true);
    out.Put(", ");
    PutExtendedImm8<Code16>(s, out, CodeByte(s, last));
    return Done(out, last);
}

// The offset is stored first, the selector after it; the text shows the selector first.
template <bool Code16>
std::uint32_t OneByteForms<Code16>::FarPointer(DisassemblyState& s, std::uint8_t opcode,
                                               std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put(OneByteMap[opcode].Text);
    RaiseImmediateFlags<Code16>(s, OneByteMap[opcode]);
    if (OperandIs16<Code16>(s)) {
        out.Hex4(CodeWord(s, index + 3));
        out.Put(':');
        out.Hex4(CodeWord(s, index + 1));
        return Done(out, index + 4);
    }
    out.Hex4(CodeWord(s, index + 5));
    out.Put(':');
    out.Hex8(CodeDword(s, index + 1));
    return Done(out, index + 6);
}

namespace {

// "[%08X]" with the segment override in front, or "[%04X]" with 16-bit addressing; gives the
// index of the offset's last byte.
template <bool Code16>
std::uint32_t PutAbsoluteOffset(DisassemblyState& s, TextOut& out, std::uint32_t index) {
    out.Put(SegmentText(s.Decoder));
    out.Put('[');
    std::uint32_t last = index + 2;
    if (AddressIs16<Code16>(s)) {
        out.Hex4(CodeWord(s, index + 1));
    } else {
        out.Hex8(CodeDword(s, index + 1));
        last = index + 4;
    }
    out.Put(']');
    return last;
}

} // namespace

template <bool Code16>
std::uint32_t OneByteForms<Code16>::MoffsLoad(DisassemblyState& s, std::uint8_t opcode,
                                              std::uint32_t index) {
    const OneByteRow& row = OneByteMap[opcode];
    TextOut out(s.Decoder);
    out.Put("mov ");
    out.Put(RowText<Code16>(s, row));
    out.Put(", ");
    const std::uint32_t last = PutAbsoluteOffset<Code16>(s, out, index);
    if constexpr (!Code16) {
        if (row.StringRef && !AddressIs16<Code16>(s)) s.Decoder.StringRefCandidate = 1;
    }
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::MoffsStore(DisassemblyState& s, std::uint8_t opcode,
                                               std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put("mov ");
    const std::uint32_t last = PutAbsoluteOffset<Code16>(s, out, index);
    out.Put(", ");
    out.Put(RowText<Code16>(s, OneByteMap[opcode]));
    return Done(out, last);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Imm8(DisassemblyState& s, std::uint8_t opcode,
                                         std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Hex2(CodeByte(s, index + 1));
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Imm16(DisassemblyState& s, std::uint8_t opcode,
                                          std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Hex4(CodeWord(s, index + 1));
    return Done(out, index + 2);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Enter(DisassemblyState& s, std::uint8_t, std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put("enter ");
    out.Hex4(CodeWord(s, index + 1));
    out.Put(", ");
    out.Hex2(CodeByte(s, index + 3));
    return Done(out, index + 3);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::InImm8(DisassemblyState& s, std::uint8_t opcode,
                                           std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put("in ");
    out.Put(RowText<Code16>(s, OneByteMap[opcode]));
    out.Put(", ");
    out.Hex2(CodeByte(s, index + 1));
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::OutImm8(DisassemblyState& s, std::uint8_t opcode,
                                            std::uint32_t index) {
    TextOut out(s.Decoder);
    out.Put("out ");
    out.Hex2(CodeByte(s, index + 1));
    out.Put(", ");
    out.Put(RowText<Code16>(s, OneByteMap[opcode]));
    return Done(out, index + 1);
}

// aam and aad are known only with their usual base 0A.
template <bool Code16>
std::uint32_t OneByteForms<Code16>::AsciiAdjust(DisassemblyState& s, std::uint8_t opcode,
                                                std::uint32_t index) {
    if (CodeByte(s, index + 1) != 0x0A) return UndefinedOpcode(s, opcode, index);
    TextOut out(s.Decoder);
    out.Put(OneByteMap[opcode].Text);
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Rel8(DisassemblyState& s, std::uint8_t opcode,
                                         std::uint32_t index) {
    const auto rel = static_cast<std::uint32_t>(static_cast<std::int8_t>(CodeByte(s, index + 1)));
    std::uint32_t target = s.Decoder.CurrentAddress + 2 + rel;
    int digits = 8;
    if constexpr (Code16) {
        target &= 0xFFFF;
        if (OperandIs16<true>(s)) digits = 4;
    }
    TextOut out(s.Decoder);
    out.Put(OneByteMap[opcode].Text);
    out.Hex(target, digits);
    RaiseImmediateFlags<Code16>(s, OneByteMap[opcode]);
    return Done(out, index + 1);
}

template <bool Code16>
std::uint32_t OneByteForms<Code16>::RelNear(DisassemblyState& s, std::uint8_t opcode,
                                            std::uint32_t index) {
    DecoderState& d = s.Decoder;
    TextOut out(d);
    out.Put(OneByteMap[opcode].Text);
    RaiseImmediateFlags<Code16>(s, OneByteMap[opcode]);
    if (OperandIs16<Code16>(s)) {
        d.BranchTarget16 =
            static_cast<std::uint16_t>(d.CurrentAddress + CodeWord(s, index + 1) + 3);
        out.Hex4(d.BranchTarget16);
        return Done(out, index + 2);
    }
    std::uint32_t target = d.CurrentAddress + 5 + CodeDword(s, index + 1);
    if constexpr (Code16) {
        target &= 0xFFFF;
    } else {
        d.RelCallJmp = 1; // the walk looks for an import thunk at the target
    }
    out.Hex8(target);
    return Done(out, index + 4);
}

template struct OneByteForms<false>;
template struct OneByteForms<true>;

} // namespace zorbix
