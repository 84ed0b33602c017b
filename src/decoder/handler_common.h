#pragma once
// What the handlers share: the sizes an instruction runs with in a handler set, the operand
// texts of the last builder call, and the text of a byte that decodes to nothing.
#include <cstdint>
#include <string_view>

#include "decoder/decode_context.h"
#include "decoder/text.h"

namespace zorbix {

// Code16: the handler set's defaults are 16-bit (the prefixes then switch to 32 bits).
template <bool Code16>
bool OperandIs16(const DecodeContext& c) {
    return Code16 != (c.Decoder.OperandSizeToggle != 0);
}
template <bool Code16>
bool AddressIs16(const DecodeContext& c) {
    return Code16 != (c.Decoder.AddressSizeToggle != 0);
}

inline std::string_view RmText(const DecoderState& d) { return {d.OperandTextRM, d.OperandTextRMLength}; }
inline std::string_view RegText(const DecoderState& d) { return {d.OperandTextReg, d.OperandTextRegLength}; }
// The segment override in front of a memory operand: empty or three characters.
inline std::string_view SegmentText(const DecoderState& d) {
    return {d.SegmentPrefixText, d.SegmentPrefixText[0] ? 3u : 0u};
}

// InstructionText := mnemonic (with its blank) and the two operand texts, r/m first unless
// regFirst. The caller may append more and finishes the text.
inline TextOut WritePair(DecoderState& d, std::string_view mnemonic, bool regFirst) {
    TextOut out(d);
    out.Put(mnemonic);
    out.Put(regFirst ? RegText(d) : RmText(d));
    out.Put(", ");
    out.Put(regFirst ? RmText(d) : RegText(d));
    return out;
}

// A direct call or jump for the walk, by its first opcode byte: E8 calls, E9 and EB always jump,
// the others (70 to 7F, E0 to E3, 0F 80 to 8F) jump on a condition. target as TransferTarget holds it.
inline void RaiseTransfer(DecoderState& d, std::uint8_t opcode, std::uint64_t target) {
    d.Transfer = opcode == 0xE8                     ? TransferKind::Call
                 : opcode == 0xE9 || opcode == 0xEB ? TransferKind::Unconditional
                                                    : TransferKind::Conditional;
    d.TransferTarget = target;
}

// "db xx": the opcode byte alone is shown as data; the next byte starts the next instruction.
inline std::uint32_t UndefinedOpcode(DecodeContext& c, std::uint8_t opcode, std::uint32_t index) {
    WriteDataByte(c.Decoder, opcode);
    return index;
}

} // namespace zorbix
