#pragma once
// The general registers of 64-bit code: sixteen at each width, numbered with the REX bits in
// front of the three bits of the ModR/M, SIB or opcode byte.
#include <array>
#include <cstdint>
#include <string_view>

#include "decoder/text.h"

namespace zorbix {

enum class Width64 : std::uint8_t { Byte, Word, Dword, Qword };

// By row: the byte registers without a REX byte (ah to bh for 4 to 7) and with one (spl to
// dil), then words, dwords and qwords.
inline constexpr std::array<std::array<std::string_view, 16>, 5> Register64Spellings = {{
    {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh", "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b"},
    {"al", "cl", "dl", "bl", "spl", "bpl", "sil", "dil", "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b"},
    {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di", "r8w", "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w"},
    {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi", "r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d",
     "r15d"},
    {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"},
}};
inline constexpr std::array<std::array<ShortText, 16>, 5> Register64Names = {
    ShortTexts(Register64Spellings[0]), ShortTexts(Register64Spellings[1]), ShortTexts(Register64Spellings[2]),
    ShortTexts(Register64Spellings[3]), ShortTexts(Register64Spellings[4])};
inline constexpr const std::array<ShortText, 16>& Dword64Names = Register64Names[3];
inline constexpr const std::array<ShortText, 16>& Qword64Names = Register64Names[4];

// The SSE registers, numbered as the general ones.
inline constexpr std::array<ShortText, 16> Xmm64Names =
    ShortTexts(std::array<std::string_view, 16>{"xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                                                "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"});

// number 0 to 15. Without any REX byte, the byte registers 4 to 7 are ah, ch, dh and bh; with
// one, even 40h, they are spl, bpl, sil and dil.
inline const ShortText& Register64(Width64 width, unsigned number, std::uint8_t rex) {
    const unsigned row = static_cast<unsigned>(width) + (width != Width64::Byte || rex != 0);
    return Register64Names[row][number & 15];
}

// The REX bits: W 64-bit operands, R extends the reg field, X the SIB index, B the r/m
// field, the SIB base or the register in the opcode byte.
inline constexpr std::uint8_t RexW = 8, RexR = 4, RexX = 2, RexB = 1;

// Register number with the REX bit `bit` in front of the three bits `low`.
inline unsigned Extended(std::uint8_t rex, std::uint8_t bit, unsigned low) {
    return (low & 7) | ((rex & bit) ? 8u : 0u);
}

} // namespace zorbix
