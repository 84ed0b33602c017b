/*
 * Writes common SSE, cmov and long nop lines of 64-bit code from a table of rows. OwnModernRow64
 * finds the row by mandatory prefix and second opcode byte, checks the line's length and its
 * segment overrides, and hands the row to WriteRow, which puts the operands in the order of the
 * row's form. The operand builders read REX and the segment text from the decoder state, so both
 * are set for the time of writing and put back afterwards. A line is refused before either of them
 * is changed, which leaves the caller free to have it written another way.
 */
#include "decoder/modern_rows64.h"

#include <array>
#include <string_view>

#include "decoder/code_bytes.h"
#include "decoder/decoder.h"
#include "decoder/forms64.h"
#include "decoder/modern_decode.h"
#include "decoder/modrm64.h"
#include "decoder/registers64.h"

namespace zorbix {

namespace {

// The operand order and register files of a row, each with its own case in WriteRow. Loads and
// stores such as 0F 10 and 0F 11 need different forms because the xmm register stays in the reg
// field and only its place in the text changes.
enum class Form : std::uint8_t {
    XmmRm,     // xmm, xmm/m
    RmXmm,     // xmm/m, xmm: the stores
    Nop,       // the r/m operand alone, at the operand width
    Cmov,      // reg, r/m at the operand width
    XmmGpr,    // xmm, r/m32 (r/m64 under REX.W)
    GprXmm,    // r32 (r64 under REX.W), xmm/m
    MovdLoad,  // movd xmm, r/m32; movq under REX.W
    MovdStore, // movd r/m32, xmm; movq under REX.W
};

// The text of one opcode. Mnemonic is empty where the row alone does not settle it: the second
// byte picks the condition of a cmov, and REX.W picks between movd and movq. Keyword is set where
// the memory operand is narrower than an xmm register, as the 4 bytes of movss are.
struct ModernRowOf64 {
    std::uint8_t Prefix; // 0, 66, F3 or F2
    std::uint8_t Second; // the byte after 0F; the cmovcc and nop rows stand for their range
    Form Shape;
    std::string_view Mnemonic; // with its blank
    std::string_view Keyword;  // the size word of a memory operand: empty where a register has
                               // its width
};

// WriteRow compares a row's Keyword with Q to tell 8 bytes of memory from 4, so a GprXmm row has
// to use one of these two.
constexpr std::string_view Q = "qword ptr ", D = "dword ptr ";

// clang-format off
constexpr ModernRowOf64 Rows[] = {
    {0x00, 0x10, Form::XmmRm, "movups ", {}},
    {0x00, 0x11, Form::RmXmm, "movups ", {}},
    {0x00, 0x14, Form::XmmRm, "unpcklps ", {}},
    {0x00, 0x15, Form::XmmRm, "unpckhps ", {}},
    {0x00, 0x1F, Form::Nop, "nop ", {}},
    {0x00, 0x28, Form::XmmRm, "movaps ", {}},
    {0x00, 0x29, Form::RmXmm, "movaps ", {}},
    {0x00, 0x2E, Form::XmmRm, "ucomiss ", D},
    {0x00, 0x2F, Form::XmmRm, "comiss ", D},
    {0x00, 0x40, Form::Cmov, {}, {}},
    {0x00, 0x51, Form::XmmRm, "sqrtps ", {}},
    {0x00, 0x54, Form::XmmRm, "andps ", {}},
    {0x00, 0x55, Form::XmmRm, "andnps ", {}},
    {0x00, 0x56, Form::XmmRm, "orps ", {}},
    {0x00, 0x57, Form::XmmRm, "xorps ", {}},
    {0x00, 0x58, Form::XmmRm, "addps ", {}},
    {0x00, 0x59, Form::XmmRm, "mulps ", {}},
    {0x00, 0x5A, Form::XmmRm, "cvtps2pd ", Q},
    {0x00, 0x5B, Form::XmmRm, "cvtdq2ps ", {}},
    {0x00, 0x5C, Form::XmmRm, "subps ", {}},
    {0x00, 0x5D, Form::XmmRm, "minps ", {}},
    {0x00, 0x5E, Form::XmmRm, "divps ", {}},
    {0x00, 0x5F, Form::XmmRm, "maxps ", {}},

    {0x66, 0x10, Form::XmmRm, "movupd ", {}},
    {0x66, 0x11, Form::RmXmm, "movupd ", {}},
    {0x66, 0x14, Form::XmmRm, "unpcklpd ", {}},
    {0x66, 0x15, Form::XmmRm, "unpckhpd ", {}},
    {0x66, 0x1F, Form::Nop, "nop ", {}},
    {0x66, 0x28, Form::XmmRm, "movapd ", {}},
    {0x66, 0x29, Form::RmXmm, "movapd ", {}},
    {0x66, 0x2E, Form::XmmRm, "ucomisd ", Q},
    {0x66, 0x2F, Form::XmmRm, "comisd ", Q},
    {0x66, 0x40, Form::Cmov, {}, {}},
    {0x66, 0x51, Form::XmmRm, "sqrtpd ", {}},
    {0x66, 0x54, Form::XmmRm, "andpd ", {}},
    {0x66, 0x55, Form::XmmRm, "andnpd ", {}},
    {0x66, 0x56, Form::XmmRm, "orpd ", {}},
    {0x66, 0x57, Form::XmmRm, "xorpd ", {}},
    {0x66, 0x58, Form::XmmRm, "addpd ", {}},
    {0x66, 0x59, Form::XmmRm, "mulpd ", {}},
    {0x66, 0x5A, Form::XmmRm, "cvtpd2ps ", {}},
    {0x66, 0x5B, Form::XmmRm, "cvtps2dq ", {}},
    {0x66, 0x5C, Form::XmmRm, "subpd ", {}},
    {0x66, 0x5D, Form::XmmRm, "minpd ", {}},
    {0x66, 0x5E, Form::XmmRm, "divpd ", {}},
    {0x66, 0x5F, Form::XmmRm, "maxpd ", {}},
    {0x66, 0x60, Form::XmmRm, "punpcklbw ", {}},
    {0x66, 0x61, Form::XmmRm, "punpcklwd ", {}},
    {0x66, 0x62, Form::XmmRm, "punpckldq ", {}},
    {0x66, 0x6C, Form::XmmRm, "punpcklqdq ", {}},
    {0x66, 0x6D, Form::XmmRm, "punpckhqdq ", {}},
    {0x66, 0x6E, Form::MovdLoad, {}, {}},
    {0x66, 0x6F, Form::XmmRm, "movdqa ", {}},
    {0x66, 0x74, Form::XmmRm, "pcmpeqb ", {}},
    {0x66, 0x75, Form::XmmRm, "pcmpeqw ", {}},
    {0x66, 0x76, Form::XmmRm, "pcmpeqd ", {}},
    {0x66, 0x7E, Form::MovdStore, {}, {}},
    {0x66, 0x7F, Form::RmXmm, "movdqa ", {}},
    {0x66, 0xD4, Form::XmmRm, "paddq ", {}},
    {0x66, 0xD6, Form::RmXmm, "movq ", Q},
    {0x66, 0xDB, Form::XmmRm, "pand ", {}},
    {0x66, 0xDF, Form::XmmRm, "pandn ", {}},
    {0x66, 0xE6, Form::XmmRm, "cvttpd2dq ", {}},
    {0x66, 0xEB, Form::XmmRm, "por ", {}},
    {0x66, 0xEF, Form::XmmRm, "pxor ", {}},
    {0x66, 0xFA, Form::XmmRm, "psubd ", {}},
    {0x66, 0xFB, Form::XmmRm, "psubq ", {}},
    {0x66, 0xFE, Form::XmmRm, "paddd ", {}},

    {0xF3, 0x10, Form::XmmRm, "movss ", D},
    {0xF3, 0x11, Form::RmXmm, "movss ", D},
    {0xF3, 0x2A, Form::XmmGpr, "cvtsi2ss ", {}},
    {0xF3, 0x2C, Form::GprXmm, "cvttss2si ", D},
    {0xF3, 0x2D, Form::GprXmm, "cvtss2si ", D},
    {0xF3, 0x51, Form::XmmRm, "sqrtss ", D},
    {0xF3, 0x58, Form::XmmRm, "addss ", D},
    {0xF3, 0x59, Form::XmmRm, "mulss ", D},
    {0xF3, 0x5A, Form::XmmRm, "cvtss2sd ", D},
    {0xF3, 0x5B, Form::XmmRm, "cvttps2dq ", {}},
    {0xF3, 0x5C, Form::XmmRm, "subss ", D},
    {0xF3, 0x5D, Form::XmmRm, "minss ", D},
    {0xF3, 0x5E, Form::XmmRm, "divss ", D},
    {0xF3, 0x5F, Form::XmmRm, "maxss ", D},
    {0xF3, 0x6F, Form::XmmRm, "movdqu ", {}},
    {0xF3, 0x7E, Form::XmmRm, "movq ", Q},
    {0xF3, 0x7F, Form::RmXmm, "movdqu ", {}},
    {0xF3, 0xE6, Form::XmmRm, "cvtdq2pd ", Q},

    {0xF2, 0x10, Form::XmmRm, "movsd ", Q},
    {0xF2, 0x11, Form::RmXmm, "movsd ", Q},
    {0xF2, 0x2A, Form::XmmGpr, "cvtsi2sd ", {}},
    {0xF2, 0x2C, Form::GprXmm, "cvttsd2si ", Q},
    {0xF2, 0x2D, Form::GprXmm, "cvtsd2si ", Q},
    {0xF2, 0x51, Form::XmmRm, "sqrtsd ", Q},
    {0xF2, 0x58, Form::XmmRm, "addsd ", Q},
    {0xF2, 0x59, Form::XmmRm, "mulsd ", Q},
    {0xF2, 0x5A, Form::XmmRm, "cvtsd2ss ", Q},
    {0xF2, 0x5C, Form::XmmRm, "subsd ", Q},
    {0xF2, 0x5D, Form::XmmRm, "minsd ", Q},
    {0xF2, 0x5E, Form::XmmRm, "divsd ", Q},
    {0xF2, 0x5F, Form::XmmRm, "maxsd ", Q},
};
// clang-format on

// The conditions as Zydis's names read in the listing (cmove, cmovne, cmova, cmovg).
constexpr std::array<std::string_view, 16> CmovMnemonics = {
    "cmovo ", "cmovno ", "cmovb ", "cmovnb ", "cmove ", "cmovne ", "cmovbe ", "cmova ",
    "cmovs ", "cmovns ", "cmovp ", "cmovnp ", "cmovl ", "cmovnl ", "cmovle ", "cmovg "};

// The first index of RowIndex. The table is filled and read through this one function, so both
// sides agree on the order; a value other than the three prefixes falls into class 0.
constexpr unsigned PrefixClass(std::uint8_t prefix) {
    return prefix == 0x66 ? 1 : prefix == 0xF3 ? 2 : prefix == 0xF2 ? 3 : 0;
}

// By prefix class and second byte: the row's place in Rows plus 1, or 0.
constexpr std::array<std::array<std::uint8_t, 256>, 4> RowIndex = [] {
    std::array<std::array<std::uint8_t, 256>, 4> index{};
    // The place is stored in one byte, so Rows can hold at most 255 entries. Of two rows with the
    // same prefix and second byte, the later one would win.
    for (std::size_t k = 0; k < std::size(Rows); ++k) {
        const ModernRowOf64& row = Rows[k];
        // A cmov row starts at 40h and fills the slots 40h to 4Fh, one for each condition.
        const unsigned count = row.Shape == Form::Cmov ? 16 : 1;
        for (unsigned i = 0; i < count; ++i)
            index[PrefixClass(row.Prefix)][row.Second + i] = static_cast<std::uint8_t>(k + 1);
    }
    return index;
}();

// The xmm register of the r/m field, or the memory operand.
void PutXmmRm(DecodeContext& c, TextOut& out, std::uint32_t opcode, std::uint32_t at, std::uint8_t modrm,
              std::string_view keyword) {
    if ((modrm >> 6) == 3)
        out.Put(Xmm64Names[Extended(c.Decoder.Rex, RexB, modrm)]);
    else
        PutMemory64(c, out, opcode, at, keyword, 0);
}

// REX.R gives the fourth bit of the register number: a ModR/M byte of C8h has 1 in its reg field
// and names xmm1, or xmm9 under REX.R.
void PutXmmReg(const DecoderState& d, TextOut& out, std::uint8_t modrm) {
    out.Put(Xmm64Names[Extended(d.Rex, RexR, modrm >> 3)]);
}

// Expects d.Rex to hold the line's REX byte already, since the register names and the W bit are
// taken from it. The builders get two positions: opcode is the byte that CurrentAddress belongs
// to, and at is the byte before ModR/M.
void WriteRow(DecodeContext& c, const ModernRowOf64& row, std::uint32_t opcode, std::uint32_t at, std::uint8_t second,
              std::uint8_t modrm, TextOut& out) {
    const DecoderState& d = c.Decoder;
    // The width of the general register in the conversions and in movd. 66h has no say in it,
    // because there it selects the instruction and not the operand size.
    const Width64 general = (d.Rex & RexW) ? Width64::Qword : Width64::Dword;
    switch (row.Shape) {
    case Form::XmmRm:
        out.Put(row.Mnemonic);
        PutXmmReg(d, out, modrm);
        out.Put(", ");
        PutXmmRm(c, out, opcode, at, modrm, row.Keyword);
        break;
    case Form::RmXmm:
        out.Put(row.Mnemonic);
        PutXmmRm(c, out, opcode, at, modrm, row.Keyword);
        out.Put(", ");
        PutXmmReg(d, out, modrm);
        break;
    case Form::Nop: {
        // For nop and cmov 66h is a true operand-size prefix, so the width comes from the decoder
        // state. This is also why Rows lists both of them under 0 and under 66.
        const Width64 width = OperandWidth64(d);
        out.Put(row.Mnemonic);
        PutRm64(c, out, opcode, at, width, SizeKeyword64(width));
        break;
    }
    case Form::Cmov: {
        const Width64 width = OperandWidth64(d);
        // The low four bits are the condition: 0F 45 gives 5, which is cmovne.
        PutPair64(c, out, opcode, at, CmovMnemonics[second & 15], true, width, width);
        break;
    }
    case Form::XmmGpr:
        out.Put(row.Mnemonic);
        PutXmmReg(d, out, modrm);
        out.Put(", ");
        PutRm64(c, out, opcode, at, general, SizeKeyword64(general));
        break;
    case Form::GprXmm: {
        // The size word goes without saying when the register is as wide as the memory.
        const bool sameWidth = (row.Keyword == Q) == (general == Width64::Qword);
        out.Put(row.Mnemonic);
        PutReg64(d, out, modrm, general);
        out.Put(", ");
        // cvttsd2si into eax keeps "qword ptr ", as 8 bytes go into a 4-byte register, and into
        // rax drops it. For cvttss2si it is the other way round: eax drops "dword ptr " and rax
        // keeps it.
        PutXmmRm(c, out, opcode, at, modrm, sameWidth ? std::string_view{} : row.Keyword);
        break;
    }
    case Form::MovdLoad:
        // The same REX.W bit sets general, so the name and the width of the general operand change
        // together.
        out.Put((d.Rex & RexW) ? "movq " : "movd ");
        PutXmmReg(d, out, modrm);
        out.Put(", ");
        PutRm64(c, out, opcode, at, general, SizeKeyword64(general));
        break;
    case Form::MovdStore:
        out.Put((d.Rex & RexW) ? "movq " : "movd ");
        PutRm64(c, out, opcode, at, general, SizeKeyword64(general));
        out.Put(", ");
        PutXmmReg(d, out, modrm);
        break;
    }
}

} // namespace

// Counts prefix bytes of the kinds 1 to 6. A repeated override counts each time, so 64 64 gives
// true; an empty range gives false.
bool SeveralSegmentOverrides(const DecodeContext& c, std::uint32_t from, std::uint32_t to) {
    unsigned count = 0;
    for (std::uint32_t at = from; at < to; ++at) {
        const std::uint8_t kind = PrefixKinds[CodeByte(c, at)];
        count += kind >= 1 && kind <= 6;
    }
    return count > 1;
}

// The index in last may be set even when the line is then refused, so it holds only when the
// result is true.
bool OwnModernRow64(DecodeContext& c, std::uint32_t opcode, std::uint32_t zeroF, std::uint8_t mandatory,
                    std::uint8_t rex, std::uint32_t& last) {
    DecoderState& d = c.Decoder;
    const std::uint32_t at = zeroF + 1; // the builders' byte before the ModR/M byte
    const std::uint8_t second = CodeByte(c, at);
    const std::uint8_t slot = RowIndex[PrefixClass(mandatory)][second];
    if (slot == 0 || d.AddressSizeToggle) return false;
    const std::uint32_t lineStart = opcode - d.PrefixBytes;
    // For F3 0F 10 45 08 with opcode at 0, zeroF is 1 and at is 2; the ModR/M byte 45h has one
    // displacement byte behind it, so last is 2 + 1 + 1 = 4.
    last = at + 1 + ModrmTail64(c, at);
    // The length counts from the first prefix byte, not from opcode, because the limit holds for
    // the whole instruction.
    if (last + 1 - lineStart > MaxInstructionLength) return false;
    // Kept to be put back at the end, as the override's text may be blanked below while this line
    // is written.
    const char segment = d.SegmentPrefixText[0];
    if (d.SegmentPrefixSeen) {
        if (SeveralSegmentOverrides(c, lineStart, opcode)) return false;
        // In 64-bit code only fs and gs count, and only they are named.
        if (segment != 'f' && segment != 'g') d.SegmentPrefixText[0] = 0;
    }
    // A REX byte behind F2 or F3 is not in the decoder state yet, so the caller's rex takes the
    // place of the stored one until the text is finished.
    const std::uint8_t rexBefore = d.Rex;
    d.Rex = rex;
    TextOut out(d);
    // RowIndex stores places plus 1, and 0 was refused above, so slot - 1 is a valid place in
    // Rows.
    WriteRow(c, Rows[slot - 1], opcode, at, second, CodeByte(c, at + 1), out);
    out.Finish();
    d.Rex = rexBefore;
    d.SegmentPrefixText[0] = segment;
    return true;
}

} // namespace zorbix
