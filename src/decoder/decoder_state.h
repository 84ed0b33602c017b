#pragma once
// The decoder's per-instruction working state. Nothing here is allocated per instruction:
// every text is a fixed buffer that the handlers format into.
#include <cstdint>

namespace zorbix {

struct DecoderState {
    std::uint32_t CodeBufferBase = 0; // code bytes are read at FileBuffer + CodeBufferBase + index
    std::uint32_t CurrentAddress = 0; // listing address of the opcode byte being decoded
    std::uint8_t OpcodeByte = 0;

    char InstructionText[100] = {};
    char MnemonicText[100] = {};
    char SegmentPrefixText[100] = {};
    char OperandTextRM[250] = {};
    char OperandTextReg[250] = {};
    char SibIndexText[250] = {};
    char SibText[250] = {};
    char SibDispText[250] = {};
    std::uint16_t ImmWord = 0;
    std::uint16_t BranchTarget16 = 0;

    std::uint32_t OperandSizeToggle = 0;
    std::uint32_t AddressSizeToggle = 0;
    std::uint32_t SegmentPrefixSeen = 0;

    // Flags for the walk: set by a handler, read and cleared by the walk.
    std::uint32_t StringRefCandidate = 0;
    std::uint32_t StringRefCandidate16 = 0;
    std::uint32_t WordOperandFixupCandidate = 0;
    std::uint32_t RelCallJmp = 0;
    std::uint32_t AbsoluteMemOperand = 0;
    std::uint32_t IndirectCallJmp = 0;
    std::uint32_t MovzxByteSource = 0;
    std::uint32_t MovzxWordSource = 0;
};

} // namespace zorbix
