#pragma once
// The instruction decoder: one handler per first opcode byte, and the entry point that the
// code walks call once per listing line.
#include <array>
#include <cstdint>

#include "app/state.h"

namespace zorbix {

// Decodes the instruction whose opcode byte is at index (counted from FileBuffer +
// CodeBufferBase) and gives the index of its last byte; a one-byte instruction gives index.
// The text is left in InstructionText; the flags for the walk are raised where they apply.
// CurrentAddress must hold the address of the opcode byte (relative targets use it), and the
// prefix state (SegmentPrefixText, OperandSizeToggle, AddressSizeToggle) must be set.
using OpcodeHandler = std::uint32_t (*)(DisassemblyState& s, std::uint8_t opcode,
                                        std::uint32_t index);
using HandlerSet = std::array<OpcodeHandler, 256>;

// The handlers of code with 32-bit default operand and address size. The prefix bytes 26, 2E,
// 36, 3E, 64, 65, 66 and 67 are taken by DecodePrefixes; called directly, their handlers show
// the byte as data ("db 66").
extern const HandlerSet DecodeSet32;

// The handlers of code with 16-bit default operand and address size (NE code segments, raw
// 16-bit code); the prefixes 66 and 67 switch an instruction to 32 bits. Where the text does not
// depend on the default sizes, the entry is the very handler of DecodeSet32. The word pair
// builder takes its default width from IsNE or Is16BitBinary, so one of them must be set. Besides
// the flags of the 32-bit set, the handlers raise WordOperandFixupCandidate and
// StringRefCandidate16 for the 16-bit walk.
extern const HandlerSet DecodeSet16;

// A line holds at most this many prefix bytes; one more ends the line as a data byte, so that
// no line grows past the longest instruction the processor accepts.
inline constexpr std::uint32_t MaxPrefixBytes = 14;

struct PrefixRun {
    std::uint32_t OpcodeIndex; // index of the byte after the prefixes
    bool LineDone;             // that byte was shown as data and ends the line by itself
};

// Starts a listing line at index: clears the flags for the walk and the prefix state, takes the
// prefix bytes and sets CurrentAddress to addressBase + the index of the byte after them, whose
// value is left in OpcodeByte. A 66h or 67h followed by the same byte ends the line as "db 66"
// or "db 67" (LineDone), as does a prefix byte past MaxPrefixBytes.
PrefixRun DecodePrefixes(DisassemblyState& s, std::uint32_t index, std::uint32_t addressBase);

// Ends a listing line: CurrentAddress goes back to the line's first byte, over every prefix
// byte, and the prefix state is cleared.
inline void EndLine(DisassemblyState& s) {
    DecoderState& d = s.Decoder;
    d.CurrentAddress -= d.PrefixBytes;
    d.PrefixBytes = 0;
    d.SegmentPrefixSeen = 0;
    d.OperandSizeToggle = 0;
    d.AddressSizeToggle = 0;
}

// Decodes one listing line from index on: DecodePrefixes, the handler of `set` for the opcode
// byte, EndLine. addressBase + index is the listing address of the byte at index. Gives the
// index of the line's last byte; the walk continues at that index + 1. Afterwards
// InstructionText holds the text, CurrentAddress the address of the line's first byte, and the
// flags for the walk what the instruction raised. A walk that decodes some opcode bytes itself
// (zero filler) calls DecodePrefixes, dispatches, and calls EndLine.
std::uint32_t DecodeInstruction(DisassemblyState& s, const HandlerSet& set, std::uint32_t index,
                                std::uint32_t addressBase);

} // namespace zorbix
