#pragma once
// The handlers behind the rows of the one-byte map, one per form. Code16 gives the defaults of
// the handler set (16-bit operands and addressing when true); each .cpp instantiates the forms
// it defines for both sets.
#include <cstdint>

#include "decoder/decode_context.h"
#include "decoder/handler_common.h"
#include "decoder/onebyte_map.h"

namespace zorbix {

template <bool Code16>
struct OneByteForms {
    static std::uint32_t Fixed(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t RmReg8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t RmRegV(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t RegRm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t RegRmV(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t RmSegment(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t SegmentRm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t AlImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t AccImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Register(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t XchgAcc(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t MovReg8Imm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t MovRegImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t PushImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t PushImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t ImulImm(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t ImulImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t FarPointer(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t MoffsLoad(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t MoffsStore(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Imm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Imm16(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t Enter(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t InImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t OutImm8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    static std::uint32_t AsciiAdjust(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // The row's group decides the mnemonic by the reg field (groups.cpp).
    static std::uint32_t Group(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // D8 to DF (fpu_map.cpp).
    static std::uint32_t Escape(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // The rel8 branches: 32-bit code prints the target "%08X"; 16-bit code keeps it to 16 bits
    // and prints it "%04X", or "%08X" with an operand-size prefix.
    static std::uint32_t Rel8(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // E8, E9: a displacement of the operand width; rel16 targets are kept to 16 bits, and so
    // are the rel32 targets of 16-bit code.
    static std::uint32_t RelNear(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // C4, C5 and 62 (modern_rows.cpp).
    static std::uint32_t VexEscape(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
    // The 0F map of the set (twobyte_map.cpp).
    static std::uint32_t TwoByte(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
};

// The flags a row raises for the walk, only in the set's default operand size: in 32-bit code
// a possible address of string data; in 16-bit code an instruction to look up in the
// relocation records and a possible offset of string data.
template <bool Code16>
void RaiseImmediateFlags(DecodeContext& c, const OneByteRow& row) {
    if (OperandIs16<Code16>(c) != Code16) return;
    DecoderState& d = c.Decoder;
    if constexpr (Code16) {
        if (row.Fixup16) d.WordOperandFixupCandidate = 1;
        if (row.StringRef16) d.StringRefCandidate16 = 1;
    } else {
        if (row.StringRef) d.StringRefCandidate = 1;
    }
}

} // namespace zorbix
