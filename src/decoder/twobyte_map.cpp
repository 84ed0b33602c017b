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

namespace zorbix {

namespace {

enum class TwoByteForm : std::uint8_t {
    Undefined,   // "db 0f", the 0F byte alone
    Fixed,       // Text, two bytes
    RmReg8,      // Text r/m, reg: byte pair
    RmRegV,      // Text r/m, reg: word pair
    RegRmV,      // Text reg, r/m: word pair
    System,      // the system group decides by the reg field
    FromSpecial, // "mov r32, " Text and the reg field as one hex digit
    ToSpecial,   // "mov " Text, the reg field as one hex digit, ", r32"
    NearBranch,  // Text and the target: rel32, or in 16-bit code rel16 without 66h
    Setcc,       // Text and the byte operand in its keyword form
    SetccBare,   // Text and the byte operand without a keyword
    ShiftImm8,   // Text r/m, reg, count "%02X"
    ShiftCl,     // Text r/m, reg, cl
    Bswap,       // "bswap " and the register of the second byte's low three bits
    Movzx,       // Text reg, r/m, the source a byte (B6) or a word (B7) of its own width
};

struct SystemGroupRow {
    std::array<std::string_view, 8> Mnemonics; // empty: undefined reg field
    std::uint8_t OperandWidthRegs;             // reg fields (as bits) whose register operand
                                               // has the operand width rather than 16 bits
    std::uint8_t MemoryOnlyRegs = 0;           // reg fields whose register forms are other
                                               // instructions (xgetbv, rdtscp, ...)
};

struct TwoByteRow {
    TwoByteForm Form = TwoByteForm::Undefined;
    std::string_view Text = {};
    const SystemGroupRow* Group = nullptr;
};

constexpr SystemGroupRow System00 = {{"sldt ", "str ", "lldt ", "ltr ", "verr ", "verw ", "", ""},
                                     (1 << 0) | (1 << 1)};
constexpr SystemGroupRow System01 = {
    {"sgdt ", "sidt ", "lgdt ", "lidt ", "smsw ", "invlpg ", "lmsw ", "invlpg "}, 1 << 4,
    0xFF & ~((1 << 4) | (1 << 6))};

constexpr std::array<std::string_view, 16> JccMnemonics = {
    "jo ", "jno ", "jb ", "jnb ", "je ", "jne ", "jbe ", "ja ",
    "js ", "jns ", "jp ", "jnp ", "jl ", "jnl ", "jle ", "jg "};
constexpr std::array<std::string_view, 16> SetccMnemonics = {
    "seto ", "setno ", "setb ", "setnb ", "sete ", "setne ", "setbe ", "seta ",
    "sets ", "setns ", "setp ", "setnp ", "setl ", "setnl ", "setle ", "setg "};

using T = TwoByteForm;

// Every second byte not named here is undefined.
constexpr std::array<TwoByteRow, 256> TwoByteMap32 = [] {
    std::array<TwoByteRow, 256> m{};
    m[0x00] = {T::System, {}, &System00};
    m[0x01] = {T::System, {}, &System01};
    m[0x02] = {T::RegRmV, "lar "};
    m[0x03] = {T::RegRmV, "lsl "};
    m[0x05] = {T::Fixed, "loadall"};
    m[0x06] = {T::Fixed, "clts"};
    m[0x08] = {T::Fixed, "invd"};
    m[0x09] = {T::Fixed, "wbinvd"};
    m[0x20] = {T::FromSpecial, "cr"};
    m[0x21] = {T::FromSpecial, "dr"};
    m[0x22] = {T::ToSpecial, "cr"};
    m[0x23] = {T::ToSpecial, "dr"};
    m[0x24] = {T::FromSpecial, "tr"};
    m[0x26] = {T::ToSpecial, "tr"};
    for (unsigned i = 0; i < 16; ++i) {
        m[0x80 + i] = {T::NearBranch, JccMnemonics[i]};
        m[0x90 + i] = {T::Setcc, SetccMnemonics[i]};
    }
    m[0xA0] = {T::Fixed, "push fs"};
    m[0xA1] = {T::Fixed, "pop fs"};
    m[0xA3] = {T::RmRegV, "bt "};
    m[0xA4] = {T::ShiftImm8, "shld "};
    m[0xA5] = {T::ShiftCl, "shld "};
    m[0xA8] = {T::Fixed, "push gs"};
    m[0xA9] = {T::Fixed, "pop gs"};
    m[0xAB] = {T::RmRegV, "bts "};
    m[0xAC] = {T::ShiftImm8, "shrd "};
    m[0xAD] = {T::ShiftCl, "shrd "};
    m[0xAF] = {T::RegRmV, "imul "};
    m[0xB0] = {T::RmReg8, "cmpxchg "};
    m[0xB1] = {T::RmRegV, "cmpxchg "};
    m[0xB2] = {T::RegRmV, "lss "};
    m[0xB3] = {T::RmRegV, "btr "};
    m[0xB4] = {T::RegRmV, "lfs "};
    m[0xB5] = {T::RegRmV, "lgs "};
    m[0xB6] = {T::RegRmV, "movzx byte ptr "};
    m[0xB7] = {T::RegRmV, "movzx word ptr "};
    m[0xBB] = {T::RmRegV, "btc "};
    m[0xBC] = {T::RegRmV, "bsf "};
    m[0xBD] = {T::RegRmV, "bsr "};
    m[0xBE] = {T::RegRmV, "movsx byte ptr "};
    m[0xBF] = {T::RegRmV, "movsx word ptr "};
    m[0xC0] = {T::RmReg8, "xadd "};
    m[0xC1] = {T::RmRegV, "xadd "};
    for (unsigned i = 0xC8; i <= 0xCF; ++i)
        m[i] = {T::Bswap};
    return m;
}();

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
std::uint32_t OneByteForms<Code16>::TwoByte(DecodeContext& c, std::uint8_t opcode,
                                            std::uint32_t index) {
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
        if (const std::optional<std::uint32_t> modern = ModernRow(c, index, kind, false))
            return *modern;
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
            if (const std::optional<std::uint32_t> modern = ModernRow(c, index, kind, false))
                return *modern;
        }
        if (mnemonic.empty()) return UndefinedOpcode(c, opcode, index);
        // Both builders give the operand without a keyword; they differ in the register width.
        const bool operandWidth = (row.Group->OperandWidthRegs >> reg) & 1;
        last = (operandWidth ? BuildWordPair(c, second, address16)
                             : BuildSegmentPair(c, second, address16)) +
               1;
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
            out.Hex4(d.CurrentAddress + 4 + CodeWord(c, index + 2));
            last = index + 3;
        } else {
            const std::uint32_t target = d.CurrentAddress + 6 + CodeDword(c, index + 2);
            out.Hex8(Code16 ? target & 0xFFFF : target);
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
