#pragma once
// The ModR/M operand builders shared by every handler set. A builder reads the ModR/M byte at
// index + 1 and what follows it (SIB byte, displacement, for the group builders the
// immediate), writes OperandTextRM and OperandTextReg, and gives index + the number of bytes it
// consumed after the ModR/M byte; the caller adds 1 for the ModR/M byte itself.
// address16 chooses 16-bit addressing forms ("[bx+si]") over 32-bit ones ("[eax]"). The group
// builders put a size keyword before every memory form, except the 32-bit forms with an 8-bit
// displacement ("[ebp-08]"); a register operand never has one.
#include <array>
#include <cstdint>
#include <string_view>

#include "decoder/decode_context.h"

namespace zorbix {

enum class RegWidth : std::uint8_t { Byte, Word, Dword };

inline constexpr std::array<std::string_view, 8> ByteRegisterNames = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
inline constexpr std::array<std::string_view, 8> WordRegisterNames = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
inline constexpr std::array<std::string_view, 8> DwordRegisterNames = {"eax", "ecx", "edx", "ebx",
                                                                       "esp", "ebp", "esi", "edi"};
inline constexpr std::array<std::string_view, 8> SegmentRegisterNames = {"es", "cs", "ss", "ds",
                                                                         "fs", "gs", "xx", "xx"};

inline std::string_view RegisterName(RegWidth width, unsigned number) {
    const auto& names = width == RegWidth::Byte   ? ByteRegisterNames
                        : width == RegWidth::Word ? WordRegisterNames
                                                  : DwordRegisterNames;
    return names[number & 7];
}

// The immediate a group builder reads after the operand, into OperandTextReg.
enum class GroupImmediate : std::uint8_t {
    None,
    Imm8,         // "%02X"
    Full,         // operand width: imm32 "%08X", or imm16 "%04X" for 16-bit operands
    Imm8Extended, // imm8 sign-extended to the operand width, "%08X" or "%04X"
};

// The operand width of the word pair builder: 16 bits in 16-bit code (an NE file or a 16-bit
// raw binary) and 32 bits otherwise, the other one with an operand-size prefix.
inline bool WordPairIs16(const DecodeContext& c) {
    return (c.Kind == CodeKind::Code16) != (c.Decoder.OperandSizeToggle != 0);
}

// r/m: memory form or 8-bit register; reg: 8-bit register.
std::uint32_t BuildBytePair(DecodeContext& c, std::uint32_t index, bool address16);
// r/m: memory form or register of WordPairIs16's width; reg: register of that width. With
// MovzxByteSource or MovzxWordSource (0F B6, B7 of 16-bit code) r/m is the source instead:
// "byte ptr " or "word ptr " and the memory form, or the 8-bit or 16-bit register.
std::uint32_t BuildWordPair(DecodeContext& c, std::uint32_t index, bool address16);
// r/m: memory form or 16-bit register; reg: segment register.
std::uint32_t BuildSegmentPair(DecodeContext& c, std::uint32_t index, bool address16);
// r/m: "byte ptr " and the memory form, or 8-bit register; reg: the immediate or empty.
std::uint32_t BuildByteGroup(DecodeContext& c, std::uint32_t index, bool address16, GroupImmediate immediate);
// r/m: "dword ptr " or "word ptr " and the memory form, or register of the operand width;
// reg: the immediate or empty. Without an immediate a bare 32-bit address raises
// AbsoluteMemOperand.
std::uint32_t BuildWordGroup(DecodeContext& c, std::uint32_t index, bool address16, bool operand16,
                             GroupImmediate immediate);
// r/m: the memory form alone (the handler puts its own keyword in front); reg: empty. A bare
// 32-bit address raises AbsoluteMemOperand.
std::uint32_t BuildFpuMemory(DecodeContext& c, std::uint32_t index, bool address16);

} // namespace zorbix
