#pragma once
// The handlers behind the rows of the one-byte map, one per form. Code16 gives the defaults of
// the handler set (16-bit operands and addressing when true); only the 32-bit set exists so
// far, and each .cpp instantiates the forms it defines for it.
#include <cstdint>

#include "app/state.h"

namespace zorbix {

template <bool Code16> struct OneByteForms {
    static std::uint32_t Fixed(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t RmReg8(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t RmRegV(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t RegRm8(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t RegRmV(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t RmSegment(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t SegmentRm(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t AlImm8(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t AccImm(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Register(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t XchgAcc(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t MovReg8Imm8(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t MovRegImm(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t PushImm(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t PushImm8(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t ImulImm(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t ImulImm8(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t FarPointer(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t MoffsLoad(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t MoffsStore(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Imm8(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Imm16(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Enter(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t InImm8(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t OutImm8(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t AsciiAdjust(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    // The row's group decides the mnemonic by the reg field (groups.cpp).
    static std::uint32_t Group(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    // D8 to DF (fpu_map.cpp).
    static std::uint32_t Escape(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
};

// Relative branches of 32-bit code: targets from CurrentAddress, printed "%08X".
std::uint32_t Rel8Branch32(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
// E8, E9: rel32, or rel16 ("%04X") with an operand-size prefix.
std::uint32_t Rel32Branch32(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);

// The 0F map of 32-bit code (twobyte_map.cpp).
std::uint32_t TwoByte32(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);

} // namespace zorbix
