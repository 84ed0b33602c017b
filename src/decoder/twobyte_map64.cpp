// The 0F map of 64-bit code: the rows of the shared table with REX, 64-bit registers and
// targets. syscall (0F 05) and every row the table leaves open go to the rows beyond the maps;
// 64-bit code has no test registers. movzx and movsx name their source at its own width.
#include <array>

#include "decoder/code_bytes.h"
#include "decoder/forms64.h"
#include "decoder/handler_common.h"
#include "decoder/modern_rows64.h"
#include "decoder/modern_shapes.h"
#include "decoder/modrm64.h"
#include "decoder/twobyte_rows.h"

namespace zorbix {

namespace {

using T = TwoByteForm;

constexpr std::array<TwoByteRow, 256> TwoByteMap64 = [] {
    std::array<TwoByteRow, 256> m = TwoByteMap32;
    m[0x05] = {};
    m[0x24] = {};
    m[0x26] = {};
    m[0xB6] = {T::Movzx, "movzx "};
    m[0xB7] = {T::Movzx, "movzx "};
    m[0xBE] = {T::Movzx, "movsx "};
    m[0xBF] = {T::Movzx, "movsx "};
    return m;
}();

// mov to or from a control or debug register: the r/m field names a 64-bit register whatever
// the mod field says, REX.R extends the special register's number (cr8).
std::uint32_t SpecialRegisterMove64(DecodeContext& c, const TwoByteRow& row, std::uint32_t index) {
    const DecoderState& d = c.Decoder;
    const std::uint8_t modrm = CodeByte(c, index + 2);
    const ShortText& general = Qword64Names[Extended(d.Rex, RexB, modrm)];
    const unsigned special = Extended(d.Rex, RexR, modrm >> 3);
    TextOut out(c.Decoder);
    out.Put("mov ");
    if (row.Form == T::FromSpecial) {
        out.Put(general);
        out.Put(", ");
    }
    out.Put(row.Text);
    if (special >= 10) out.Put('1');
    out.Put(UpperHexDigits[special % 10]);
    if (row.Form == T::ToSpecial) {
        out.Put(", ");
        out.Put(general);
    }
    out.Finish();
    return index + 2;
}

} // namespace

std::uint32_t Forms64::TwoByte(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    DecoderState& d = c.Decoder;
    const std::uint32_t second = index + 1; // the builder's "byte before the ModR/M byte"
    const std::uint8_t secondByte = CodeByte(c, second);
    const std::uint8_t modrm = CodeByte(c, second + 1);
    const TwoByteRow& row = TwoByteMap64[secondByte];
    const Width64 width = OperandWidth64(d);
    std::uint32_t last = second;
    TextOut out(d);
    switch (row.Form) {
    case T::Undefined:
    case T::SetccBare:
        if (OwnModernRow64(c, index, index, d.OperandSizeToggle ? 0x66 : 0, d.Rex, last) ||
            ModernRow64(c, index, false, last))
            return last;
        return UndefinedOpcode(c, opcode, index);
    case T::Fixed:
        out.Put(row.Text);
        break;
    case T::RmReg8:
    case T::RmRegV:
    case T::RegRmV: {
        const Width64 pair = row.Form == T::RmReg8 ? Width64::Byte : width;
        last = PutPair64(c, out, index, second, row.Text, row.Form == T::RegRmV, pair, pair);
        break;
    }
    case T::System: {
        const unsigned reg = (modrm >> 3) & 7;
        const std::string_view mnemonic = row.Group->Mnemonics[reg];
        if (mnemonic.empty() || ((modrm >> 6) == 3 && ((row.Group->MemoryOnlyRegs >> reg) & 1))) {
            if (ModernRow64(c, index, false, last)) return last;
        }
        if (mnemonic.empty()) return UndefinedOpcode(c, opcode, index);
        const bool operandWidth = (row.Group->OperandWidthRegs >> reg) & 1;
        out.Put(mnemonic);
        last = PutRm64(c, out, index, second, operandWidth ? width : Width64::Word) + 1;
        break;
    }
    case T::FromSpecial:
    case T::ToSpecial:
        return SpecialRegisterMove64(c, row, index);
    case T::NearBranch: {
        out.Put(row.Text);
        const auto rel = static_cast<std::int32_t>(CodeDword(c, index + 2));
        const std::uint64_t target = std::uint64_t{d.CurrentAddress} + 6 + static_cast<std::uint64_t>(rel);
        out.Hex16(c.AddressBase64 + target);
        RaiseTransfer(d, opcode, target);
        last = index + 5;
        break;
    }
    case T::Setcc:
        out.Put(row.Text);
        last = PutRm64(c, out, index, second, Width64::Byte, "byte ptr ") + 1;
        break;
    case T::ShiftImm8:
    case T::ShiftCl: {
        const bool imm8 = row.Form == T::ShiftImm8;
        last = PutPair64(c, out, index, second, row.Text, false, width, width, {}, imm8 ? 1 : 0);
        if (imm8) {
            out.Put(", ");
            out.Hex2(CodeByte(c, ++last));
        } else {
            out.Put(", cl");
        }
        break;
    }
    case T::Bswap:
        out.Put("bswap ");
        out.Put(Register64((d.Rex & RexW) ? Width64::Qword : Width64::Dword, Extended(d.Rex, RexB, secondByte), d.Rex));
        break;
    case T::Movzx:
        return Extend64(c, index, second, row.Text, (secondByte & 1) ? Width64::Word : Width64::Byte);
    }
    out.Finish();
    return last;
}

} // namespace zorbix
