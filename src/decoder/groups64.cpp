// The group instructions and the FPU escapes in 64-bit code: the rows of the one-byte map and
// the FPU memory map, with REX and the 64-bit operand widths. A memory operand always names its
// width ("qword ptr [rbp+08]"): REX.W alone can make it 32 or 64 bits.
#include "decoder/code_bytes.h"
#include "decoder/forms64.h"
#include "decoder/fpu_memory_map.h"
#include "decoder/fpu_registers.h"
#include "decoder/handler_common.h"
#include "decoder/modrm64.h"
#include "decoder/onebyte_rows.h"

namespace zorbix {

namespace {

// The width of a word group's operand: near calls and jumps through memory take 64 bits
// whatever the prefixes, push and pop those of the stack.
Width64 GroupWidth(const DecoderState& d, std::uint8_t opcode, unsigned reg) {
    if (opcode == 0x8F || (opcode == 0xFF && reg == 6)) return StackWidth64(d);
    if (opcode == 0xFF && (reg == 2 || reg == 4)) return Width64::Qword;
    return OperandWidth64(d);
}

// The immediate after the operand: its width (the immediate's own for Imm8, the operand's for
// the sign-extended forms), and its bytes; none when it has no bytes.
struct GroupImmediate64 {
    Width64 Width = Width64::Byte;
    std::uint32_t Bytes = 0;
    bool Extended8 = false; // an imm8 sign-extended to the operand width
};

// The mnemonic of a reg field in 64-bit code: as the one-byte map has it, but with the aliases
// processors run (F6 /1 and F7 /1 test, the shifts' /6 shl), and 8F with a reg field other than
// 0 no pop (processors refuse it; an XOP prefix begins so). Empty: no instruction.
std::string_view Mnemonic64(const GroupRow& group, std::uint8_t opcode, unsigned reg) {
    if (opcode == 0x8F && reg != 0) return {};
    if (reg == 1 && (opcode == 0xF6 || opcode == 0xF7)) return group.Mnemonics[0];
    if (reg == 6 && group.Mnemonics[6].empty() &&
        (opcode == 0xC0 || opcode == 0xC1 || (opcode >= 0xD0 && opcode <= 0xD3)))
        return group.Mnemonics[4];
    return group.Mnemonics[reg];
}

GroupImmediate64 ImmediateOf64(const GroupRow& group, unsigned reg, Width64 width) {
    switch (group.Operand) {
    case GroupOperand::Imm8:
        return {Width64::Byte, 1};
    case GroupOperand::Full:
        return {width, ImmediateBytes64(width)};
    case GroupOperand::Imm8Extended:
        return {width, 1, true};
    case GroupOperand::TestOnly:
        if (reg <= 1) return {width, ImmediateBytes64(width)};
        break;
    case GroupOperand::None:
    case GroupOperand::One:
    case GroupOperand::Cl:
        break;
    }
    return {};
}

} // namespace

std::uint32_t Forms64::Group(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    DecoderState& d = c.Decoder;
    const GroupRow& group = *OneByteMap[opcode].Group;
    const unsigned reg = (CodeByte(c, index + 1) >> 3) & 7;
    const std::string_view mnemonic = Mnemonic64(group, opcode, reg);
    if (mnemonic.empty()) return UndefinedOpcode(c, opcode, index);

    const Width64 width = group.Byte ? Width64::Byte : GroupWidth(d, opcode, reg);
    const GroupImmediate64 immediate = ImmediateOf64(group, reg, width);
    if (!d.AddressSizeToggle && ((group.IndirectBranches >> reg) & 1)) d.IndirectCallJmp = 1;
    TextOut out(d);
    out.Put(mnemonic);
    std::uint32_t last = PutRm64(c, out, index, index, width, SizeKeyword64(width), immediate.Bytes) + 1;
    if (immediate.Bytes != 0) {
        out.Put(", ");
        if (immediate.Extended8) {
            ++last;
            const auto imm = static_cast<std::int8_t>(CodeByte(c, last));
            PutValue64(out, width, static_cast<std::uint64_t>(static_cast<std::int64_t>(imm)));
        } else {
            last = PutImmediate64(c, out, immediate.Width, last + 1);
        }
    }
    if (group.Operand == GroupOperand::One) out.Put(", 1");
    if (group.Operand == GroupOperand::Cl) out.Put(", cl");
    out.Finish();
    return last;
}

std::uint32_t Forms64::Escape(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    DecoderState& d = c.Decoder;
    const std::uint8_t modrm = CodeByte(c, index + 1);
    TextOut out(d);
    if ((modrm >> 6) != 3) {
        out.Put(FpuMemoryMap[opcode & 7][(modrm >> 3) & 7]);
        const std::uint32_t last = PutMemory64(c, out, index, index, {}, 0) + 1;
        out.Finish();
        return last;
    }
    WriteFpuRegisterForm(out, opcode, modrm);
    out.Finish();
    return index + 1;
}

} // namespace zorbix
