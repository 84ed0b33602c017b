// The group instructions of the one-byte map: the reg field of the ModR/M byte selects the
// mnemonic, the group row the operand width and what follows the operand.
#include "decoder/code_bytes.h"
#include "decoder/handler_common.h"
#include "decoder/modrm.h"
#include "decoder/onebyte_forms.h"
#include "decoder/onebyte_rows.h"

namespace zorbix {

namespace {

// Turns the row's operand kind into the immediate the operand builder must read. Only TestOnly
// depends on reg: reg 0 gives Imm8 in a byte row and Full in a word row, while reg 3 gives None.
GroupImmediate ImmediateOf(const GroupRow& group, unsigned reg) {
    switch (group.Operand) {
    case GroupOperand::Imm8:
        return GroupImmediate::Imm8;
    case GroupOperand::Full:
        return GroupImmediate::Full;
    case GroupOperand::Imm8Extended:
        return GroupImmediate::Imm8Extended;
    case GroupOperand::TestOnly:
        if (reg != 0) return GroupImmediate::None;
        return group.Byte ? GroupImmediate::Imm8 : GroupImmediate::Full;
    case GroupOperand::None:
    // One and Cl have no bytes in the code; Group appends their count as text.
    case GroupOperand::One:
    case GroupOperand::Cl:
        break;
    }
    return GroupImmediate::None;
}

} // namespace

template <bool Code16>
std::uint32_t OneByteForms<Code16>::Group(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    DecoderState& d = c.Decoder;
    const GroupRow& group = *OneByteMap[opcode].Group;
    const unsigned reg = (CodeByte(c, index + 1) >> 3) & 7;
    const std::string_view mnemonic = group.Mnemonics[reg];
    if (mnemonic.empty()) return UndefinedOpcode(c, opcode, index);

    const bool address16 = AddressIs16<Code16>(c);
    const GroupImmediate immediate = ImmediateOf(group, reg);
    const std::uint32_t last = (group.Byte ? BuildByteGroup(c, index, address16, immediate)
                                           : BuildWordGroup(c, index, address16, OperandIs16<Code16>(c), immediate)) +
                               1;
    if (!address16 && ((group.IndirectBranches >> reg) & 1)) d.IndirectCallJmp = 1;
    RaiseImmediateFlags<Code16>(c, OneByteMap[opcode]);

    TextOut out(d);
    out.Put(mnemonic);
    out.Put(RmText(d));
    if (d.OperandTextRegLength != 0) {
        out.Put(", ");
        out.Put(RegText(d));
    }
    if (group.Operand == GroupOperand::One) out.Put(address16 ? ", 01" : ", 1");
    if (group.Operand == GroupOperand::Cl) out.Put(", cl");
    out.Finish();
    return last;
}

// The template's body is in this source file, so both handler sets must be instantiated here to
// link.
template std::uint32_t OneByteForms<false>::Group(DecodeContext&, std::uint8_t, std::uint32_t);
template std::uint32_t OneByteForms<true>::Group(DecodeContext&, std::uint8_t, std::uint32_t);

} // namespace zorbix
