#include "decoder/modern_format.h"

#include <array>
#include <string_view>

#include "decoder/address64.h"

namespace zorbix {

namespace {

constexpr std::array<std::string_view, 8> Base16Texts = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};

std::string_view Text(const ZydisShortString* s) { return s ? std::string_view(s->data, s->size) : std::string_view{}; }

} // namespace

// The conditions read as the 0F rows of jumps and sets name them; the returns to 64-bit code
// (REX.W) say so, as iretq does.
std::string_view ModernMnemonic(const ZydisDecodedInstruction& i) {
    switch (i.mnemonic) {
    case ZYDIS_MNEMONIC_SYSRET:
        return i.operand_width == 64 ? "sysretq" : "sysret";
    case ZYDIS_MNEMONIC_SYSEXIT:
        return i.operand_width == 64 ? "sysexitq" : "sysexit";
    case ZYDIS_MNEMONIC_CMOVZ:
        return "cmove";
    case ZYDIS_MNEMONIC_CMOVNZ:
        return "cmovne";
    case ZYDIS_MNEMONIC_CMOVNBE:
        return "cmova";
    case ZYDIS_MNEMONIC_CMOVNLE:
        return "cmovg";
    default:
        return Text(ZydisMnemonicGetStringWrapped(i.mnemonic));
    }
}

namespace {

// Digits of a code address in this kind of code.
int AddressDigits(ZydisMachineMode mode) {
    switch (mode) {
    case ZYDIS_MACHINE_MODE_LONG_64:
        return 16;
    case ZYDIS_MACHINE_MODE_LEGACY_16:
    case ZYDIS_MACHINE_MODE_REAL_16:
    case ZYDIS_MACHINE_MODE_LONG_COMPAT_16:
        return 4;
    default:
        return 8;
    }
}

void PutHex(TextOut& out, std::uint64_t v, int digits) {
    if (digits > 8) {
        out.Hex(static_cast<std::uint32_t>(v >> 32), digits - 8);
        digits = 8;
    }
    out.Hex(static_cast<std::uint32_t>(v), digits);
}

std::uint64_t Mask(int digits) { return digits >= 16 ? ~std::uint64_t{0} : (std::uint64_t{1} << (4 * digits)) - 1; }

// A displacement as a sign and a magnitude of `digits` digits, with blanks around the sign in
// the SIB forms.
void PutDisplacement(TextOut& out, std::int64_t v, int digits, bool spaced) {
    if (spaced) out.Put(' ');
    out.Put(v < 0 ? '-' : '+');
    if (spaced) out.Put(' ');
    PutHex(out, (v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v)) & Mask(digits), digits);
}

void PutRegister(TextOut& out, ZydisRegister reg) {
    if (reg >= ZYDIS_REGISTER_ST0 && reg <= ZYDIS_REGISTER_ST7) {
        out.Put("st(");
        out.Put(UpperHexDigits[reg - ZYDIS_REGISTER_ST0]);
        out.Put(')');
        return;
    }
    out.Put(Text(ZydisRegisterGetStringWrapped(reg)));
}

std::string_view SizeKeyword(std::uint16_t bits) {
    switch (bits) {
    case 8:
        return "byte ptr ";
    case 16:
        return "word ptr ";
    case 32:
        return "dword ptr ";
    case 48:
        return "fword ptr ";
    case 64:
        return "qword ptr ";
    case 80:
        return "tbyte ptr ";
    case 128:
        return "xmmword ptr ";
    case 256:
        return "ymmword ptr ";
    case 512:
        return "zmmword ptr ";
    default:
        return {};
    }
}

// The width a size word names: the cache-line operations name the byte whose line they act on.
std::uint16_t MemoryWidth(const ZydisDecodedInstruction& i, const ZydisDecodedOperand& op) {
    switch (i.mnemonic) {
    case ZYDIS_MNEMONIC_CLFLUSH:
    case ZYDIS_MNEMONIC_CLFLUSHOPT:
    case ZYDIS_MNEMONIC_CLWB:
    case ZYDIS_MNEMONIC_CLDEMOTE:
        return 8;
    default:
        return op.size;
    }
}

std::string_view BroadcastText(ZydisBroadcastMode mode) {
    switch (mode) {
    case ZYDIS_BROADCAST_MODE_1_TO_2:
        return "{1to2}";
    case ZYDIS_BROADCAST_MODE_1_TO_4:
        return "{1to4}";
    case ZYDIS_BROADCAST_MODE_1_TO_8:
        return "{1to8}";
    case ZYDIS_BROADCAST_MODE_1_TO_16:
        return "{1to16}";
    case ZYDIS_BROADCAST_MODE_1_TO_32:
        return "{1to32}";
    case ZYDIS_BROADCAST_MODE_1_TO_64:
        return "{1to64}";
    case ZYDIS_BROADCAST_MODE_2_TO_4:
        return "{2to4}";
    case ZYDIS_BROADCAST_MODE_2_TO_8:
        return "{2to8}";
    case ZYDIS_BROADCAST_MODE_2_TO_16:
        return "{2to16}";
    case ZYDIS_BROADCAST_MODE_4_TO_8:
        return "{4to8}";
    case ZYDIS_BROADCAST_MODE_4_TO_16:
        return "{4to16}";
    case ZYDIS_BROADCAST_MODE_8_TO_16:
        return "{8to16}";
    default:
        return {};
    }
}

std::string_view RoundingText(const ZydisDecodedInstruction& i) {
    switch (i.avx.rounding.mode) {
    case ZYDIS_ROUNDING_MODE_RN:
        return "{rn-sae}";
    case ZYDIS_ROUNDING_MODE_RD:
        return "{rd-sae}";
    case ZYDIS_ROUNDING_MODE_RU:
        return "{ru-sae}";
    case ZYDIS_ROUNDING_MODE_RZ:
        return "{rz-sae}";
    default:
        return i.avx.has_sae ? "{sae}" : std::string_view{};
    }
}

// The digits of a displacement: its encoded width. An EVEX instruction scales its 8-bit
// displacement by the operand size; the scaled value keeps two digits while it fits them.
int DisplacementDigits(const ZydisDecodedInstruction& i, const ZydisDecodedOperand& op) {
    const std::int64_t v = op.mem.disp.value;
    if (v != i.raw.disp.value) return v >= -0xFF && v <= 0xFF ? 2 : 8;
    return i.raw.disp.size == 8 ? 2 : i.raw.disp.size == 16 ? 4 : 8;
}

// 16-bit addressing: the forms of the ModR/M byte's r/m field.
void PutMemory16(TextOut& out, const ZydisDecodedInstruction& i, const ZydisDecodedOperand& op) {
    if (i.raw.modrm.mod == 0 && i.raw.modrm.rm == 6) {
        out.Hex4(static_cast<std::uint32_t>(op.mem.disp.value));
        return;
    }
    out.Put(Base16Texts[i.raw.modrm.rm & 7]);
    if (op.mem.disp.has_displacement) PutDisplacement(out, op.mem.disp.value, DisplacementDigits(i, op), false);
}

void PutIndex(TextOut& out, const ZydisDecodedOperand& op) {
    switch (op.mem.scale) {
    case 2:
        out.Put("2*");
        break;
    case 4:
        out.Put("4*");
        break;
    case 8:
        out.Put("8*");
        break;
    default:
        break;
    }
    PutRegister(out, op.mem.index);
}

void PutMemory(TextOut& out, const ZydisDecodedInstruction& i, const ZydisDecodedOperand& op, std::uint64_t address) {
    if (i.attributes & ZYDIS_ATTRIB_HAS_SEGMENT) {
        PutRegister(out, op.mem.segment);
        out.Put(':');
    }
    out.Put('[');
    // A SIB byte with mod 00 and base 101 has no base but a disp32. Zydis 4.0 names r13d as
    // the base instead, and drops the displacement, under 67h with REX.B.
    const bool noSibBase = (i.attributes & ZYDIS_ATTRIB_HAS_SIB) && i.raw.modrm.mod == 0 && i.raw.sib.base == 5;
    const bool hasBase = op.mem.base != ZYDIS_REGISTER_NONE && !noSibBase;
    const bool hasIndex = op.mem.index != ZYDIS_REGISTER_NONE;
    const std::int64_t disp = noSibBase ? i.raw.disp.value : op.mem.disp.value;
    if (i.address_width == 16) {
        PutMemory16(out, i, op);
    } else if (op.mem.base == ZYDIS_REGISTER_EIP || op.mem.base == ZYDIS_REGISTER_RIP) {
        // Relative to the next instruction: shown as the address it names.
        const int digits = AddressDigits(i.machine_mode);
        PutHex(out, RelativeTarget(address + i.length, disp, op.mem.base == ZYDIS_REGISTER_EIP) & Mask(digits), digits);
    } else if (!hasBase && !hasIndex) {
        out.Hex8(static_cast<std::uint32_t>(disp));
    } else if (!(i.attributes & ZYDIS_ATTRIB_HAS_SIB)) {
        PutRegister(out, op.mem.base);
        if (op.mem.disp.has_displacement) PutDisplacement(out, disp, DisplacementDigits(i, op), false);
    } else if (!hasBase) {
        PutIndex(out, op);
        PutDisplacement(out, disp, 8, true);
    } else {
        PutRegister(out, op.mem.base);
        if (hasIndex) {
            out.Put(" + ");
            PutIndex(out, op);
        }
        if (op.mem.disp.has_displacement) PutDisplacement(out, disp, DisplacementDigits(i, op), true);
    }
    out.Put(']');
    // An instruction that always broadcasts (vbroadcastss) says so by its name alone.
    if (!i.avx.broadcast.is_static) out.Put(BroadcastText(i.avx.broadcast.mode));
}

void PutImmediate(TextOut& out, const ZydisDecodedInstruction& i, const ZydisDecodedOperand& op,
                  std::uint64_t address) {
    if (op.imm.is_relative) {
        const int digits = AddressDigits(i.machine_mode);
        PutHex(out, (address + i.length + op.imm.value.u) & Mask(digits), digits);
        return;
    }
    const int digits = ModernImmediateDigits(op);
    PutHex(out, op.imm.value.u & Mask(digits), digits);
}

// "{k1}" and "{z}" after the first operand of a masked EVEX instruction.
void PutMask(TextOut& out, const ZydisDecodedInstruction& i) {
    if (i.avx.mask.mode == ZYDIS_MASK_MODE_INVALID || i.avx.mask.mode == ZYDIS_MASK_MODE_DISABLED) return;
    if (i.avx.mask.reg != ZYDIS_REGISTER_K0) {
        out.Put('{');
        PutRegister(out, i.avx.mask.reg);
        out.Put('}');
    }
    // Zeroing as encoded: a compare into a mask register counts as zeroing without the bit.
    if (i.encoding == ZYDIS_INSTRUCTION_ENCODING_EVEX && i.raw.evex.z) out.Put("{z}");
}

// The width of a memory operand goes without saying when a register operand has it: the whole
// register, so "movss [eax], xmm0" still names its dword.
bool RegisterHasWidth(const ModernInstruction& m, std::uint16_t bits) {
    for (int k = 0; k < m.Instruction.operand_count_visible; ++k) {
        const ZydisDecodedOperand& op = m.Operands[k];
        if (op.type == ZYDIS_OPERAND_TYPE_REGISTER && ModernOperandShown(m.Instruction, op) &&
            ZydisRegisterGetWidth(m.Instruction.machine_mode, op.reg.value) == bits)
            return true;
    }
    return false;
}

} // namespace

// The mask register stands as a decoration of the first operand, and the hint rows of nop show
// only their r/m operand.
bool ModernOperandShown(const ZydisDecodedInstruction& i, const ZydisDecodedOperand& op) {
    if (op.encoding == ZYDIS_OPERAND_ENCODING_MASK) return false;
    return !(i.mnemonic == ZYDIS_MNEMONIC_NOP && op.encoding == ZYDIS_OPERAND_ENCODING_MODRM_REG);
}

std::string_view ModernSizeWord(const ModernInstruction& m, const ZydisDecodedOperand& op) {
    if (RegisterHasWidth(m, op.size)) return {};
    return SizeKeyword(MemoryWidth(m.Instruction, op));
}

int ModernImmediateDigits(const ZydisDecodedOperand& op) {
    return op.size <= 8 ? 2 : op.size <= 16 ? 4 : op.size <= 32 ? 8 : 16;
}

void FormatModern(const ModernInstruction& m, std::uint64_t address, TextOut& out) {
    const ZydisDecodedInstruction& i = m.Instruction;
    const int count = i.operand_count_visible;
    out.Put(ModernMnemonic(i));
    bool first = true;
    for (int k = 0; k < count; ++k) {
        const ZydisDecodedOperand& op = m.Operands[k];
        if (!ModernOperandShown(i, op)) continue;
        out.Put(first ? " " : ", ");
        switch (op.type) {
        case ZYDIS_OPERAND_TYPE_REGISTER:
            PutRegister(out, op.reg.value);
            break;
        case ZYDIS_OPERAND_TYPE_MEMORY:
            out.Put(ModernSizeWord(m, op));
            PutMemory(out, i, op, address);
            break;
        case ZYDIS_OPERAND_TYPE_IMMEDIATE:
            PutImmediate(out, i, op, address);
            break;
        case ZYDIS_OPERAND_TYPE_POINTER:
            out.Hex4(op.ptr.segment);
            out.Put(':');
            out.Hex(op.ptr.offset, i.operand_width == 16 ? 4 : 8);
            break;
        default:
            break;
        }
        if (first) PutMask(out, i);
        first = false;
    }
    // Zydis keeps the implicit xmm0 of sha256rnds2 hidden; the instruction set writes it last.
    if (i.mnemonic == ZYDIS_MNEMONIC_SHA256RNDS2) out.Put(", xmm0");
    const std::string_view rounding = RoundingText(i);
    if (!rounding.empty()) {
        out.Put(", ");
        out.Put(rounding);
    }
}

} // namespace zorbix
