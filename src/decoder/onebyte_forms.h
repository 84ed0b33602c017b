#pragma once
// The handlers behind the rows of the one-byte map, one per form. Code16 gives the defaults of
// the handler set (16-bit operands and addressing when true); each .cpp instantiates the forms
// it defines for both sets.
#include <cstdint>

#include "app/state.h"
#include "decoder/handler_common.h"
#include "decoder/onebyte_map.h"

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
    // The rel8 branches: 32-bit code prints the target "%08X"; 16-bit code keeps it to 16 bits
    // and prints it "%04X", or "%08X" with an operand-size prefix.
    static std::uint32_t Rel8(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    // E8, E9: a displacement of the operand width; rel16 targets are kept to 16 bits, and so
    // are the rel32 targets of 16-bit code.
    static std::uint32_t RelNear(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
    // The 0F map of the set (twobyte_map.cpp).
    static std::uint32_t TwoByte(DisassemblyState& s, std::uint8_t opcode, std::uint32_t index);
};

// The flags a row raises for the walk, only in the set's default operand size: in 32-bit code
// a possible address of string data; in 16-bit code an instruction to look up in the
// relocation records and a possible offset of string data.
template <bool Code16> void RaiseImmediateFlags(DisassemblyState& s, const OneByteRow& row) {
    if (OperandIs16<Code16>(s) != Code16) return;
    DecoderState& d = s.Decoder;
    if constexpr (Code16) {
        if (row.Fixup16) d.WordOperandFixupCandidate = 1;
        if (row.StringRef16) d.StringRefCandidate16 = 1;
    } else {
        if (row.StringRef) d.StringRefCandidate = 1;
    }
}

} // namespace zorbix
