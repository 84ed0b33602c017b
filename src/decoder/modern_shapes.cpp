#include "decoder/modern_shapes.h"

#include <array>
#include <cstring>
#include <string_view>

#include "decoder/code_bytes.h"
#include "decoder/decoder.h"
#include "decoder/handler_common.h"
#include "decoder/modern_format.h"
#include "decoder/modern_rows.h"
#include "decoder/modern_rows64.h"
#include "decoder/modrm64.h"

namespace zorbix {

namespace {

// The shape of a line: everything of its encoding that Zydis's decision may depend on. The
// ModR/M byte counts by its reg field and its form (register, or memory and whether relative
// to the next instruction); a register form by its r/m field too, which some rows (0F 01)
// read as part of the opcode. REX counts by W and by being there (spl against ah).
struct ShapeView {
    std::uint32_t Key;
    std::uint32_t LastOpcode; // index of the last opcode byte, the builders' byte before ModR/M
    std::uint8_t Rex;         // behind F2 or F3 the REX byte is not in the decoder state yet
};

// index is the 0F byte, or F2 or F3 in front of [REX] 0F; the other prefixes are in the
// decoder state.
bool ShapeAt(const DecodeContext& c, std::uint32_t index, ShapeView& view) {
    const DecoderState& d = c.Decoder;
    if (d.SegmentPrefixSeen && SeveralSegmentOverrides(c, index - d.PrefixBytes, index)) return false;
    std::uint32_t at = index, repeat = 0;
    std::uint8_t rex = d.Rex;
    const std::uint8_t first = CodeByte(c, at);
    if (first == 0xF2 || first == 0xF3) {
        repeat = first == 0xF2 ? 1 : 2;
        const std::uint8_t b = CodeByte(c, ++at);
        if ((b & 0xF0) == 0x40) {
            rex = b;
            ++at;
        }
    }
    // The override's letter: e, c, s, d, f and g differ in their low five bits.
    const std::uint32_t segment = static_cast<std::uint8_t>(d.SegmentPrefixText[0]) & 0x1Fu;
    const std::uint32_t has66 = d.OperandSizeToggle, has67 = d.AddressSizeToggle;
    if (CodeByte(c, at) != 0x0F) return false;
    std::uint32_t map = 1, opcode = at + 1;
    const std::uint8_t second = CodeByte(c, at + 1);
    if (second == 0x38 || second == 0x3A) {
        map = second == 0x38 ? 2 : 3;
        opcode = at + 2;
    } else if (second == 0x0F) {
        return false; // 3DNow!, whose opcode follows the operand
    }
    const std::uint8_t modrm = CodeByte(c, opcode + 1);
    const std::uint32_t mod = modrm >> 6, registerForm = mod == 3 ? 1 : 0;
    const std::uint32_t relative = mod == 0 && (modrm & 7) == 5 ? 1 : 0;
    const std::uint32_t key = map | std::uint32_t{CodeByte(c, opcode)} << 2 | ((modrm >> 3) & 7u) << 10 |
                              registerForm << 13 | (registerForm ? modrm & 7u : 0u) << 14 | relative << 17 |
                              has66 << 18 | has67 << 19 | repeat << 20 | segment << 22 | (rex != 0 ? 1u : 0u) << 27 |
                              ((rex >> 3) & 1u) << 28 | 1u << 31;
    view = {key, opcode, static_cast<std::uint8_t>(rex)};
    return true;
}

enum class Source : std::uint8_t { RegField, RmRegister, Memory, Immediate, Fixed };
enum class RegisterFile : std::uint8_t { Gpr8, Gpr16, Gpr32, Gpr64, Xmm, Mmx };

struct ShapeOperand {
    Source From;
    RegisterFile File;     // RegField, RmRegister
    std::uint8_t Bytes;    // Immediate
    std::uint8_t Digits;   // Immediate
    bool Signed;           // Immediate
    std::string_view Text; // Fixed: the register's name; Memory: the size word
};

struct Shape {
    bool Kept; // false: Zydis decides every instruction of the shape
    bool HasModrm;
    bool ShowsSegment; // in 64-bit code Zydis names only the overrides that count (fs, gs)
    std::uint8_t ImmediateBytes;
    std::uint8_t OperandCount;
    std::string_view Mnemonic;
    std::array<ShapeOperand, 4> Operands;
};

constexpr std::uint32_t ShapeBits = 11;
constexpr std::uint32_t ShapeSlots = 1u << ShapeBits;
// The keys apart from the shapes, so that the probes stay in a few cache lines.
constinit thread_local std::array<std::uint32_t, ShapeSlots> ShapeKeys{}; // 0: a free slot
constinit thread_local std::array<Shape, ShapeSlots> Shapes{};

// The slot of key: its own, a free one, or ShapeSlots when the probes find neither.
std::uint32_t SlotOf(std::uint32_t key) {
    const std::uint32_t home = (key * 2654435761u) >> (32 - ShapeBits);
    for (std::uint32_t probe = 0; probe < 8; ++probe) {
        const std::uint32_t slot = (home + probe) & (ShapeSlots - 1);
        if (ShapeKeys[slot] == key || ShapeKeys[slot] == 0) return slot;
    }
    return ShapeSlots;
}

constexpr std::array<std::string_view, 8> MmxNames = {"mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7"};

std::optional<RegisterFile> FileOf(ZydisRegister reg) {
    switch (ZydisRegisterGetClass(reg)) {
    case ZYDIS_REGCLASS_GPR8:
        return RegisterFile::Gpr8;
    case ZYDIS_REGCLASS_GPR16:
        return RegisterFile::Gpr16;
    case ZYDIS_REGCLASS_GPR32:
        return RegisterFile::Gpr32;
    case ZYDIS_REGCLASS_GPR64:
        return RegisterFile::Gpr64;
    case ZYDIS_REGCLASS_XMM:
        return RegisterFile::Xmm;
    case ZYDIS_REGCLASS_MMX:
        return RegisterFile::Mmx;
    default:
        return std::nullopt;
    }
}

// The register of file that the field `low` (with the REX bit `bit`) names.
std::string_view RegisterName(RegisterFile file, std::uint8_t rex, std::uint8_t bit, unsigned low) {
    switch (file) {
    case RegisterFile::Xmm:
        return Xmm64Names[Extended(rex, bit, low)].View();
    case RegisterFile::Mmx:
        return MmxNames[low & 7];
    default:
        return Register64(static_cast<Width64>(file), Extended(rex, bit, low), rex).View();
    }
}

// What Zydis decided for m, as a shape; false where the builders cannot write it.
bool Describe(const ModernInstruction& m, Shape& shape) {
    const ZydisDecodedInstruction& i = m.Instruction;
    // Relative branches are not remembered (their immediates are refused below); RIP-relative
    // memory is, by the builders.
    if (i.encoding != ZYDIS_INSTRUCTION_ENCODING_LEGACY) return false;
    shape.ShowsSegment = (i.attributes & ZYDIS_ATTRIB_HAS_SEGMENT) != 0;
    shape.HasModrm = (i.attributes & ZYDIS_ATTRIB_HAS_MODRM) != 0;
    shape.Mnemonic = ModernMnemonic(i);
    shape.OperandCount = 0;
    shape.ImmediateBytes = 0;
    unsigned immediates = 0;
    for (int k = 0; k < i.operand_count_visible; ++k) {
        const ZydisDecodedOperand& op = m.Operands[k];
        if (!ModernOperandShown(i, op)) continue;
        if (shape.OperandCount == shape.Operands.size()) return false;
        ShapeOperand& o = shape.Operands[shape.OperandCount++];
        o = {};
        switch (op.type) {
        case ZYDIS_OPERAND_TYPE_REGISTER: {
            const std::optional<RegisterFile> file = FileOf(op.reg.value);
            if (op.encoding == ZYDIS_OPERAND_ENCODING_NONE && file) {
                o.From = Source::Fixed;
                o.Text = ZydisRegisterGetString(op.reg.value);
                break;
            }
            if (!file) return false;
            o.File = *file;
            if (op.encoding == ZYDIS_OPERAND_ENCODING_MODRM_REG) {
                o.From = Source::RegField;
            } else if (op.encoding == ZYDIS_OPERAND_ENCODING_MODRM_RM) {
                o.From = Source::RmRegister;
            } else {
                return false;
            }
            break;
        }
        case ZYDIS_OPERAND_TYPE_MEMORY:
            if (op.encoding != ZYDIS_OPERAND_ENCODING_MODRM_RM) return false;
            o.From = Source::Memory;
            o.Text = ModernSizeWord(m, op);
            break;
        case ZYDIS_OPERAND_TYPE_IMMEDIATE:
            if (op.imm.is_relative || immediates == 2) return false;
            o.From = Source::Immediate;
            o.Bytes = static_cast<std::uint8_t>(i.raw.imm[immediates++].size / 8);
            o.Digits = static_cast<std::uint8_t>(ModernImmediateDigits(op));
            o.Signed = op.imm.is_signed != 0;
            if (o.Bytes == 0 || o.Bytes > 4) return false;
            shape.ImmediateBytes = static_cast<std::uint8_t>(shape.ImmediateBytes + o.Bytes);
            break;
        default:
            return false;
        }
    }
    return true;
}

// The immediate of `bytes` at `at`, extended as the shape says.
std::uint64_t ImmediateAt(const DecodeContext& c, std::uint32_t at, const ShapeOperand& o) {
    std::uint64_t v = 0;
    for (std::uint32_t k = o.Bytes; k-- > 0;)
        v = v << 8 | CodeByte(c, at + k);
    const std::uint32_t bits = o.Bytes * 8u;
    if (o.Signed && bits < 64 && (v >> (bits - 1)) & 1) v |= ~std::uint64_t{0} << bits;
    return v;
}

// Writes the line from its shape and gives the index of its last byte in last; false when it
// would pass the longest instruction.
bool WriteShape(DecodeContext& c, std::uint32_t index, const ShapeView& view, const Shape& shape, std::uint32_t& last) {
    DecoderState& d = c.Decoder;
    const std::uint8_t modrm = CodeByte(c, view.LastOpcode + 1);
    // The last byte before the immediates.
    const std::uint32_t cursor = view.LastOpcode + (shape.HasModrm ? 1 + ModrmTail64(c, view.LastOpcode) : 0);
    last = cursor + shape.ImmediateBytes;
    if (last + 1 - (index - d.PrefixBytes) > MaxInstructionLength) return false;
    const std::uint8_t rex = d.Rex;
    d.Rex = view.Rex;
    TextOut out(d);
    out.Put(shape.Mnemonic);
    std::uint32_t at = cursor + 1;
    for (std::uint32_t k = 0; k < shape.OperandCount; ++k) {
        const ShapeOperand& o = shape.Operands[k];
        out.Put(k == 0 ? " " : ", ");
        switch (o.From) {
        case Source::RegField:
            out.Put(RegisterName(o.File, d.Rex, RexR, modrm >> 3));
            break;
        case Source::RmRegister:
            out.Put(RegisterName(o.File, d.Rex, RexB, modrm));
            break;
        case Source::Memory: {
            const char segment = d.SegmentPrefixText[0];
            if (!shape.ShowsSegment) d.SegmentPrefixText[0] = 0;
            PutMemory64(c, out, index, view.LastOpcode, o.Text, shape.ImmediateBytes);
            d.SegmentPrefixText[0] = segment;
            break;
        }
        case Source::Immediate: {
            const std::uint64_t v = ImmediateAt(c, at, o);
            if (o.Digits == 16)
                out.Hex16(v);
            else
                out.Hex(static_cast<std::uint32_t>(v), o.Digits);
            at += o.Bytes;
            break;
        }
        case Source::Fixed:
            out.Put(o.Text);
            break;
        }
    }
    out.Finish();
    d.Rex = rex;
    return true;
}

// The first line of a shape: Zydis decides and writes it. The shape is kept where writing the
// same line from it gives the same text, length and target.
bool FirstOfShape(DecodeContext& c, std::uint32_t index, bool prefixSelects, const ShapeView& view, std::uint32_t slot,
                  std::uint32_t& last) {
    DecoderState& d = c.Decoder;
    ModernInstruction m;
    if (!DecodeModernLine(c, index, CodeKind::Code64, prefixSelects, m)) return false;
    last = WriteModernLine(c, index, CodeKind::Code64, m);
    ShapeKeys[slot] = view.Key;
    Shape shape{};
    Shapes[slot] = shape;
    if (!Describe(m, shape)) return true;

    char text[sizeof d.InstructionText];
    std::memcpy(text, d.InstructionText, sizeof text);
    const std::uint8_t length = d.InstructionTextLength;
    const std::uint32_t relative = d.RipRelative;
    const std::uint64_t target = d.RipTarget;
    std::uint32_t again = 0;
    shape.Kept = WriteShape(c, index, view, shape, again) && again == last &&
                 std::strcmp(text, d.InstructionText) == 0 && d.RipRelative == relative &&
                 (!relative || d.RipTarget == target);
    std::memcpy(d.InstructionText, text, sizeof text);
    d.InstructionTextLength = length;
    d.RipRelative = relative;
    d.RipTarget = target;
    if (shape.Kept) Shapes[slot] = shape;
    return true;
}

// Zydis decides the line alone.
bool ZydisLine(DecodeContext& c, std::uint32_t index, bool prefixSelects, std::uint32_t& last) {
    const std::optional<std::uint32_t> modern = ModernRow(c, index, CodeKind::Code64, prefixSelects);
    if (modern) last = *modern;
    return modern.has_value();
}

} // namespace

bool ModernRow64(DecodeContext& c, std::uint32_t index, bool prefixSelects, std::uint32_t& last) {
    ShapeView view;
    if (!ShapeAt(c, index, view)) return ZydisLine(c, index, prefixSelects, last);
    const std::uint32_t slot = SlotOf(view.Key);
    if (slot == ShapeSlots) return ZydisLine(c, index, prefixSelects, last);
    if (ShapeKeys[slot] == 0) return FirstOfShape(c, index, prefixSelects, view, slot, last);
    // Kept only after the prefix selected the instruction: it does so for every line of the
    // shape.
    if (Shapes[slot].Kept && WriteShape(c, index, view, Shapes[slot], last)) return true;
    return ZydisLine(c, index, prefixSelects, last);
}

} // namespace zorbix
