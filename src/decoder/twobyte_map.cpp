// The two-byte maps behind 0F, one per handler set. The second opcode byte selects a row; rows
// with a ModR/M byte take their operand (and length) from it. The rows the maps leave open,
// and the register forms of the system group that are other instructions, go to
// modern_rows.h.
#include <array>

#include "decoder/code_bytes.h"
#include "decoder/handler_common.h"
#include "decoder/modern_rows.h"
#include "decoder/modrm.h"
#include "decoder/onebyte_forms.h"
#include "decoder/twobyte_rows.h"

namespace zorbix {

namespace {

using T = TwoByteForm;

// 16-bit code knows five more rows and names wbinvd differently; set-on-condition shows its
// operand without a keyword, and movzx names the width of its source.
constexpr std::array<TwoByteRow, 256> TwoByteMap16 = [] {
    std::array<TwoByteRow, 256> m = TwoByteMap32;
    m[0x09] = {T::Fixed, "wbinv"};
    m[0x30] = {T::Fixed, "wrmsr"};
    m[0x31] = {T::Fixed, "rdtsc"};
    m[0x32] = {T::Fixed, "rdmsr"};
    for (unsigned i = 0; i < 16; ++i)
        m[0x90 + i].Form = T::SetccBare;
    m[0xA2] = {T::Fixed, "undocumented"};
    m[0xAA] = {T::Fixed, "rsm"};
    m[0xB6] = {T::Movzx, "movzx "};
    m[0xB7] = {T::Movzx, "movzx "};
    return m;
}();

// mov to or from a control, debug or test register: the r/m field names the 32-bit register
// whatever the mod field says, so the instruction is always three bytes.
std::uint32_t SpecialRegisterMove(DecodeContext& c, const TwoByteRow& row, std::uint32_t index) {
    const std::uint8_t modrm = CodeByte(c, index + 2);
    TextOut out(c.Decoder);
    out.Put("mov ");
    if (row.Form == T::ToSpecial) {
        out.Put(row.Text);
        out.Put(UpperHexDigits[(modrm >> 3) & 7]);
        out.Put(", ");
        out.Put(DwordRegisterNames[modrm & 7]);
    } else {
        out.Put(DwordRegisterNames[modrm & 7]);
        out.Put(", ");
        out.Put(row.Text);
        out.Put(UpperHexDigits[(modrm >> 3) & 7]);
    }
    out.Finish();
    return index + 2;
}

} // namespace

template <bool Code16>
std::uint32_t OneByteForms<Code16>::TwoByte(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    DecoderState& d = c.Decoder;
    const std::uint32_t second = index + 1; // the builders' "byte before the ModR/M byte"
    const std::uint8_t secondByte = CodeByte(c, second);
    const TwoByteRow& row = (Code16 ? TwoByteMap16 : TwoByteMap32)[secondByte];
    const bool address16 = AddressIs16<Code16>(c);
    std::uint32_t last = second;
    constexpr CodeKind kind = Code16 ? CodeKind::Code16 : CodeKind::Code32;
    TextOut out(d);
    switch (row.Form) {
    case T::Undefined:
        if (const std::optional<std::uint32_t> modern = ModernRow(c, index, kind, false)) return *modern;
        return UndefinedOpcode(c, opcode, index);
    case T::Fixed:
        out.Put(row.Text);
        break;
    case T::RmReg8:
        last = BuildBytePair(c, second, address16) + 1;
        out = WritePair(d, row.Text, false);
        break;
    case T::RmRegV:
        last = BuildWordPair(c, second, address16) + 1;
        out = WritePair(d, row.Text, false);
        break;
    case T::RegRmV:
        last = BuildWordPair(c, second, address16) + 1;
        out = WritePair(d, row.Text, true);
        break;
    case T::System: {
        const std::uint8_t modrm = CodeByte(c, second + 1);
        const unsigned reg = (modrm >> 3) & 7;
        const std::string_view mnemonic = row.Group->Mnemonics[reg];
        if (mnemonic.empty() || ((modrm >> 6) == 3 && ((row.Group->MemoryOnlyRegs >> reg) & 1))) {
            if (const std::optional<std::uint32_t> modern = ModernRow(c, index, kind, false)) return *modern;
        }
        if (mnemonic.empty()) return UndefinedOpcode(c, opcode, index);
        // Both builders give the operand without a keyword; they differ in the register width.
        const bool operandWidth = (row.Group->OperandWidthRegs >> reg) & 1;
        last = (operandWidth ? BuildWordPair(c, second, address16) : BuildSegmentPair(c, second, address16)) + 1;
        out.Put(mnemonic);
        out.Put(RmText(d));
        break;
    }
    case T::FromSpecial:
    case T::ToSpecial:
        return SpecialRegisterMove(c, row, index);
    case T::NearBranch:
        out.Put(row.Text);
        // 32-bit code reads a rel32 whatever the prefixes; 16-bit code keeps every target
        // to 16 bits.
        if (Code16 && OperandIs16<Code16>(c)) {
            const std::uint32_t target = (d.CurrentAddress + 4 + CodeWord(c, index + 2)) & 0xFFFF;
            out.Hex4(target);
            RaiseTransfer(d, opcode, target);
            last = index + 3;
        } else {
            const std::uint32_t target = (d.CurrentAddress + 6 + CodeDword(c, index + 2)) & (Code16 ? 0xFFFF : ~0u);
            out.Hex8(target);
            RaiseTransfer(d, opcode, target);
            last = index + 5;
        }
        break;
    case T::Setcc:
        last = BuildByteGroup(c, second, address16, GroupImmediate::None) + 1;
        out.Put(row.Text);
        out.Put(RmText(d));
        break;
    case T::SetccBare:
        last = BuildBytePair(c, second, address16) + 1;
        out.Put(row.Text);
        out.Put(RmText(d));
        break;
    case T::ShiftImm8:
        last = BuildWordPair(c, second, address16) + 2;
        out = WritePair(d, row.Text, false);
        out.Put(", ");
        out.Hex2(CodeByte(c, last));
        break;
    case T::ShiftCl:
        last = BuildWordPair(c, second, address16) + 1;
        out = WritePair(d, row.Text, false);
        out.Put(", cl");
        break;
    case T::Bswap:
        out.Put("bswap ");
        out.Put((Code16 ? WordRegisterNames : DwordRegisterNames)[secondByte & 7]);
        break;
    case T::Movzx:
        if (secondByte & 1) {
            d.MovzxWordSource = 1;
        } else {
            d.MovzxByteSource = 1;
        }
        last = BuildWordPair(c, second, address16) + 1;
        out = WritePair(d, row.Text, true);
        break;
    }
    out.Finish();
    return last;
}

template std::uint32_t OneByteForms<false>::TwoByte(DecodeContext&, std::uint8_t, std::uint32_t);
template std::uint32_t OneByteForms<true>::TwoByte(DecodeContext&, std::uint8_t, std::uint32_t);

} // namespace zorbix
