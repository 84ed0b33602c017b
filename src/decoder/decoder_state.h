#pragma once
// The decoder's per-instruction working state. Nothing here is allocated per instruction:
// every text is a fixed buffer that the handlers format into.
#include <cstdint>

namespace zorbix {

// What a direct call or jump is (call rel, jmp rel, jcc, loop, loopz, loopnz, jcxz and its wider
// forms): a call, a jump taken on a condition, or one always taken.
enum class TransferKind : std::uint8_t { None, Call, Conditional, Unconditional };

struct DecoderState {
    std::uint32_t CodeBufferBase = 0; // code bytes are read at Code.Data + CodeBufferBase + index
    std::uint32_t CurrentAddress = 0; // listing address of the opcode byte being decoded
    std::uint8_t OpcodeByte = 0;

    char InstructionText[100] = {};
    std::uint8_t InstructionTextLength = 0; // recorded with the text by TextOut(DecoderState&)
    char SegmentPrefixText[100] = {};       // empty or "es:" ... "gs:", three characters
    char OperandTextRM[250] = {};
    char OperandTextReg[250] = {};
    std::uint8_t OperandTextRMLength = 0;  // lengths of the two operand texts, so that
    std::uint8_t OperandTextRegLength = 0; // handlers copy them without measuring
    std::uint16_t BranchTarget16 = 0;

    std::uint32_t OperandSizeToggle = 0;
    std::uint32_t AddressSizeToggle = 0;
    std::uint32_t SegmentPrefixSeen = 0;
    std::uint32_t PrefixBytes = 0; // prefix bytes of the current line, in front of its opcode byte
    std::uint8_t Rex = 0;          // 64-bit code: the REX byte in front of the opcode, or 0

    // Flags for the walk: set by a handler, cleared when the next line starts.
    std::uint32_t StringRefCandidate = 0;
    std::uint32_t StringRefCandidate16 = 0;
    std::uint32_t WordOperandFixupCandidate = 0;
    std::uint32_t RelCallJmp = 0;
    std::uint32_t AbsoluteMemOperand = 0;
    std::uint32_t IndirectCallJmp = 0;
    std::uint32_t MovzxByteSource = 0;
    std::uint32_t MovzxWordSource = 0;
    // 64-bit code: a memory operand relative to the instruction pointer, and the address it
    // names, relative to the context's AddressBase64 (64 bits wide: a target below the base or
    // far above it does not wrap onto the image).
    std::uint32_t RipRelative = 0;
    std::uint64_t RipTarget = 0;
    // A direct call or jump, and the target its text names: the listing address (64-bit code:
    // relative to AddressBase64, 64 bits wide, so that a target outside the image does not wrap
    // onto it; 16-bit code: the offset in the segment).
    TransferKind Transfer = TransferKind::None;
    std::uint64_t TransferTarget = 0;
};

} // namespace zorbix
