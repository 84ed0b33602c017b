#include "decoder/modrm64.h"

#include <array>

#include "decoder/address64.h"
#include "decoder/code_bytes.h"
#include "decoder/handler_common.h"
#include "decoder/text.h"

namespace zorbix {

namespace {

constexpr std::array<std::string_view, 4> ScaleTexts = {"", "2*", "4*", "8*"};

// The registers of an address: 64-bit, or 32-bit under 67h.
const std::array<ShortText, 16>& AddressNames(const DecoderState& d) {
    return d.AddressSizeToggle ? Dword64Names : Qword64Names;
}

// Every disp8 with its sign and the closing bracket, "+10]" and, spaced, " - 04]": the
// commonest displacement in one move.
struct Disp8Table {
    ShortText Texts[2][256];
    constexpr Disp8Table() {
        for (int spaced = 0; spaced < 2; ++spaced) {
            for (int v = 0; v < 256; ++v) {
                const int magnitude = v < 0x80 ? v : 0x100 - v;
                char text[7] = {};
                int n = 0;
                if (spaced) text[n++] = ' ';
                text[n++] = v < 0x80 ? '+' : '-';
                if (spaced) text[n++] = ' ';
                text[n++] = UpperHexDigits[magnitude >> 4];
                text[n++] = UpperHexDigits[magnitude & 15];
                text[n++] = ']';
                Texts[spaced][v] = ShortText(std::string_view(text, n));
            }
        }
    }
};
constexpr Disp8Table Disp8Texts;

// The sign of a disp32, by spaced and by negative.
constexpr ShortText Disp32Signs[2][2] = {{ShortText("+"), ShortText("-")}, {ShortText(" + "), ShortText(" - ")}};

// The displacement of mod 01 (disp8) or mod 10 (disp32) at `at` and the closing bracket; gives
// the displacement's bytes.
std::uint32_t PutDisplacementAndClose(const DecodeContext& c, std::uint32_t at, unsigned mod, bool spaced,
                                      TextOut& out) {
    if (mod == 1) {
        out.Put(Disp8Texts.Texts[spaced][CodeByte(c, at)]);
        return 1;
    }
    std::uint32_t bytes = 0;
    if (mod == 2) {
        const std::uint32_t v = CodeDword(c, at);
        const bool negative = (v >> 31) != 0;
        out.Put(Disp32Signs[spaced][negative]);
        out.Hex8(negative ? 0u - v : v);
        bytes = 4;
    }
    out.Put(']');
    return bytes;
}

// SIB forms; index is the byte before the ModR/M byte, so the SIB byte is at index + 2. Index
// 100 without REX.X means no index; base 101 with mod 00 means no base, with REX.B or not.
std::uint32_t WriteSib64(const DecodeContext& c, std::uint32_t index, unsigned mod, TextOut& out) {
    const DecoderState& d = c.Decoder;
    const std::array<ShortText, 16>& names = AddressNames(d);
    const std::uint8_t sib = CodeByte(c, index + 2);
    const unsigned scale = sib >> 6, indexReg = Extended(d.Rex, RexX, sib >> 3);
    const bool hasIndex = indexReg != 4;
    out.Put('[');
    if (mod == 0 && (sib & 7) == 5) {
        const std::uint32_t disp = CodeDword(c, index + 3);
        if (hasIndex) {
            out.Put(ScaleTexts[scale]);
            out.Put(names[indexReg]);
            out.SignedHex(disp, 8, true);
        } else {
            out.Hex8(disp);
        }
        out.Put(']');
        return 5;
    }
    out.Put(names[Extended(d.Rex, RexB, sib)]);
    if (hasIndex) {
        out.Put(" + ");
        out.Put(ScaleTexts[scale]);
        out.Put(names[indexReg]);
    }
    return 1 + PutDisplacementAndClose(c, index + 3, mod, true, out);
}

std::uint32_t WriteMemory64(DecodeContext& c, std::uint32_t opcode, std::uint32_t index, std::uint8_t modrm,
                            std::uint32_t trailing, TextOut& out) {
    const DecoderState& d = c.Decoder;
    const unsigned mod = modrm >> 6, rm = modrm & 7;
    if (rm == 4) return WriteSib64(c, index, mod, out);
    out.Put('[');
    if (mod == 0 && rm == 5) {
        // The next instruction starts after the ModR/M byte, the disp32 and the immediate.
        const std::uint64_t next = c.AddressBase64 + d.CurrentAddress + (index + 6 + trailing - opcode);
        const auto disp = static_cast<std::int32_t>(CodeDword(c, index + 2));
        const std::uint64_t target = RelativeTarget(next, disp, d.AddressSizeToggle != 0);
        out.Hex16(target);
        out.Put(']');
        KeepRipTarget(c, target);
        return 4;
    }
    out.Put(AddressNames(d)[Extended(d.Rex, RexB, rm)]);
    return PutDisplacementAndClose(c, index + 2, mod, false, out);
}

} // namespace

std::uint32_t PutMemory64(DecodeContext& c, TextOut& out, std::uint32_t opcode, std::uint32_t index,
                          std::string_view keyword, std::uint32_t trailing) {
    out.Put(keyword);
    out.Put(SegmentText(c.Decoder));
    return index + WriteMemory64(c, opcode, index, CodeByte(c, index + 1), trailing, out);
}

std::uint32_t ModrmTail64(const DecodeContext& c, std::uint32_t index) {
    const std::uint8_t modrm = CodeByte(c, index + 1);
    const unsigned mod = modrm >> 6, rm = modrm & 7;
    if (mod == 3) return 0;
    std::uint32_t sib = 0, base = rm;
    if (rm == 4) {
        sib = 1;
        base = CodeByte(c, index + 2) & 7;
    }
    if (mod == 1) return sib + 1;
    if (mod == 2 || base == 5) return sib + 4;
    return sib;
}

std::string_view SizeKeyword64(Width64 width) {
    switch (width) {
    case Width64::Byte:
        return "byte ptr ";
    case Width64::Word:
        return "word ptr ";
    case Width64::Dword:
        return "dword ptr ";
    case Width64::Qword:
        break;
    }
    return "qword ptr ";
}

} // namespace zorbix
