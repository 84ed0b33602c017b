#pragma once
// The instructions that may point at a text, and the address each names: read from the bytes of
// an instruction the decoder has just taken, with the flags it left.
#include <array>
#include <cstdint>
#include <optional>

#include "decoder/decode_context.h"

namespace zorbix {

// An address an instruction of 32-bit code names. Classic: one of the forms the data object has
// its own rule for (push imm32, mov al or eax from a memory offset, mov ebx, esp, ebp, esi or edi
// with an immediate), whose candidates the decoder raises itself.
struct PointedAddress {
    std::uint32_t Address = 0;
    bool Classic = false;
};

// The opcodes of 32-bit code whose instruction may name an address beyond the decoder's own
// candidates: mov eax, ecx or edx with an immediate, mov r/m32, imm32 and lea.
inline constexpr std::array<bool, 256> PointerOpcodes32 = [] {
    std::array<bool, 256> opcodes{};
    opcodes[0xB8] = opcodes[0xB9] = opcodes[0xBA] = opcodes[0xC7] = opcodes[0x8D] = true;
    return opcodes;
}();

// Whether the instruction just decoded may name an address; cheap, for every line of the walk.
inline bool MayPoint32(const DecoderState& d) {
    return (d.StringRefCandidate | static_cast<std::uint32_t>(PointerOpcodes32[d.OpcodeByte])) != 0;
}
inline bool MayPoint64(const DecoderState& d) {
    return (d.RipRelative && d.OpcodeByte == 0x8D) || (d.OpcodeByte & 0xF8) == 0xB8;
}

// 32-bit code, the instruction from buffer index first to last: the decoder's candidates (the
// last four bytes), mov r32, imm32 and mov r/m32, imm32 (C7 /0) with their immediate, and lea
// r32 of a bare 32-bit displacement (no base, no index). Comparisons and arithmetic with an
// immediate name no address.
std::optional<PointedAddress> PointedAddress32(const DecodeContext& c, std::uint32_t first, std::uint32_t last);

// 64-bit code: lea of a RIP-relative address (to a 32- or 64-bit register) and mov r64, imm64,
// as an RVA (relative to the context's AddressBase64). A load or store through [rip+x] reads or
// writes what lies there and names nothing.
std::optional<std::uint32_t> PointedAddress64(const DecodeContext& c, std::uint32_t first, std::uint32_t last);

} // namespace zorbix
