#pragma once
// The rows beyond the one-byte, 0F and FPU maps (cmovcc, SSE to AVX-512, BMI, ...): Zydis
// decides whether the bytes form an instruction, how long it is and what its operands are.
// Only the handlers of rows the maps leave open come here, so the common rows never pay for it.
#include <Zydis/Zydis.h>

#include <cstdint>
#include <span>

#include "decoder/decode_context.h"

namespace zorbix {

// The longest instruction the processor accepts.
inline constexpr std::size_t MaxInstructionLength = 15;

struct ModernInstruction {
    ZydisDecodedInstruction Instruction;
    ZydisDecodedOperand Operands[ZYDIS_MAX_OPERAND_COUNT_VISIBLE];
};

// Decodes the instruction at the start of bytes, with its visible operands. False when the
// bytes form no instruction.
// The instruction's default sizes are those of kind.
bool DecodeModern(std::span<const std::uint8_t> bytes, CodeKind kind, ModernInstruction& out);

// The prefix byte at offset (counted from the instruction's first byte) selects the
// instruction (66, F2 or F3 in front of 0F) rather than modifying it or being ignored.
bool PrefixSelects(const ModernInstruction& m, std::uint32_t offset);

} // namespace zorbix
