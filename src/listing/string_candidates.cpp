/*
 * Finds the address an instruction carries in its own bytes, for 32-bit and 64-bit code. Apart
 * from the 32-bit candidates the decoder raises itself, an address is given only when the opcode
 * FindOpcode reaches behind the prefixes equals the decoder's OpcodeByte. Both lookups also read
 * the flags in DecoderState, so they must run before the decoder takes another instruction. last
 * is the index of the instruction's final byte, not one past it.
 */
#include "listing/string_candidates.h"

#include "decoder/code_bytes.h"
#include "decoder/decoder.h"

namespace zorbix {

namespace {

// The opcode of the line from first to last behind its prefix bytes (and, in 64-bit code, its
// REX byte), with what those prefixes change.
struct Opcode {
    std::uint32_t Index = 0;
    bool Operand16 = false; // 66h
    bool Address16 = false; // 67h: 16-bit addresses in 32-bit code
    std::uint8_t Rex = 0;
};

[[gnu::always_inline]] inline Opcode FindOpcode(const DecodeContext& c, std::uint32_t first, std::uint32_t last) {
    Opcode o{first};
    // Stopping at last keeps Index inside the instruction even if it is prefixes throughout.
    for (; o.Index < last; ++o.Index) {
        const std::uint8_t b = CodeByte(c, o.Index);
        if (PrefixKinds[b] == 0) break;
        o.Operand16 |= b == 0x66;
        o.Address16 |= b == 0x67;
    }
    // REX counts only right before the opcode, so it is looked for last: 66 48 8D gives Operand16,
    // Rex 48h and Index on 8D.
    if (c.Kind == CodeKind::Code64 && o.Index < last && (CodeByte(c, o.Index) & 0xF0) == 0x40)
        o.Rex = CodeByte(c, o.Index++);
    return o;
}

constexpr std::uint8_t RexW = 0x08;

} // namespace

std::optional<PointedAddress> PointedAddress32(const DecodeContext& c, std::uint32_t first, std::uint32_t last) {
    const DecoderState& d = c.Decoder;
    if (last < first + 3) return std::nullopt;
    if (d.StringRefCandidate) return PointedAddress{CodeDword(c, last - 3), true};
    const Opcode o = FindOpcode(c, first, last);
    const std::uint8_t opcode = CodeByte(c, o.Index);
    if (opcode != d.OpcodeByte || o.Operand16) return std::nullopt;
    switch (opcode) {
    case 0xB8:
    case 0xB9:
    case 0xBA:
        if (last != o.Index + 4) return std::nullopt;
        break;
    case 0xC7:
        // The reg field must be 0 for mov. Address bytes may stand between ModRM and the
        // immediate, so six bytes is a minimum, and the immediate is still the last four.
        if (((CodeByte(c, o.Index + 1) >> 3) & 7) != 0 || last < o.Index + 5) return std::nullopt;
        break;
    case 0x8D: {
        const std::uint8_t modrm = CodeByte(c, o.Index + 1);
        if (o.Address16 || (modrm >> 6) != 0) return std::nullopt;
        const std::uint8_t sib = CodeByte(c, o.Index + 2);
        // With mod 0, rm or base 5 means no base register and index 4 no index: 8D 05 or 8D 04 25,
        // then four address bytes.
        const bool bare = (modrm & 7) == 5 && last == o.Index + 5;
        const bool bareSib = (modrm & 7) == 4 && (sib & 7) == 5 && ((sib >> 3) & 7) == 4 && last == o.Index + 6;
        if (!bare && !bareSib) return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    return PointedAddress{CodeDword(c, last - 3), false};
}

std::optional<std::uint32_t> PointedAddress64(const DecodeContext& c, std::uint32_t first, std::uint32_t last) {
    const DecoderState& d = c.Decoder;
    const Opcode o = FindOpcode(c, first, last);
    const std::uint8_t opcode = CodeByte(c, o.Index);
    if (opcode != d.OpcodeByte) return std::nullopt;
    if (opcode == 0x8D) {
        // lea of a 16-bit register keeps only the address's low half.
        if (!d.RipRelative || (o.Operand16 && !(o.Rex & RexW)) || d.RipTarget > UINT32_MAX) return std::nullopt;
        return static_cast<std::uint32_t>(d.RipTarget);
    }
    if ((opcode & 0xF8) != 0xB8 || !(o.Rex & RexW) || last != o.Index + 8) return std::nullopt;
    const std::uint64_t value = CodeDword(c, o.Index + 1) | (std::uint64_t{CodeDword(c, o.Index + 5)} << 32);
    // The first test keeps the subtraction from wrapping. With a base of 140000000h, 140001000h
    // gives 1000h.
    if (value < c.AddressBase64 || value - c.AddressBase64 > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(value - c.AddressBase64);
}

} // namespace zorbix
