#pragma once
// The text of an instruction that Zydis decoded, in the listing's style: lower-case mnemonic,
// operands separated by ", ", hexadecimal numbers as the other rows print them, and memory
// operands exactly as the ModR/M builders write them ("[ebx+00000010]", "[esp + 4*ecx + 08]").
// A size word stands before a memory operand whose width no register operand gives.
// Everything that depends on the kind of code (the digits of a branch target, an address taken
// relative to the instruction pointer) follows the instruction's own machine mode.
#include <cstdint>
#include <string_view>

#include "decoder/modern_decode.h"
#include "decoder/text.h"

namespace zorbix {

// Appends the text of m, whose first byte has the listing address `address`.
void FormatModern(const ModernInstruction& m, std::uint64_t address, TextOut& out);

// Pieces of that text, for the rows remembered by their shape (modern_shapes.h): the mnemonic,
// whether an operand is shown, the size word before a memory operand (with its blank, or
// empty), the digits of an immediate.
std::string_view ModernMnemonic(const ZydisDecodedInstruction& i);
bool ModernOperandShown(const ZydisDecodedInstruction& i, const ZydisDecodedOperand& op);
std::string_view ModernSizeWord(const ModernInstruction& m, const ZydisDecodedOperand& op);
int ModernImmediateDigits(const ZydisDecodedOperand& op);

} // namespace zorbix
