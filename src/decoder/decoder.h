#pragma once
// The instruction decoder: one handler per first opcode byte, and the entry point that the
// code walks call once per listing line.
#include <array>
#include <cstdint>

#include "decoder/code_bytes.h"
#include "decoder/decode_context.h"

namespace zorbix {

// Decodes the instruction whose opcode byte is at index (counted from the code span +
// CodeBufferBase) and gives the index of its last byte; a one-byte instruction gives index.
// The text is left in InstructionText, its length in InstructionTextLength; the flags for the
// walk are raised where they apply.
// CurrentAddress must hold the address of the opcode byte (relative targets use it), and the
// prefix state (SegmentPrefixText, OperandSizeToggle, AddressSizeToggle) must be set.
using OpcodeHandler = std::uint32_t (*)(DecodeContext& c, std::uint8_t opcode, std::uint32_t index);
using HandlerSet = std::array<OpcodeHandler, 256>;

// The handlers of code with 32-bit default operand and address size. The prefix bytes 26, 2E,
// 36, 3E, 64, 65, 66 and 67 are taken by DecodePrefixes; called directly, their handlers show
// the byte as data ("db 66"). Every set raises Transfer and TransferTarget for a direct call or
// jump, as its text shows it; as with RelCallJmp, the reader clears the flag.
extern const HandlerSet DecodeSet32;

// The handlers of code with 16-bit default operand and address size (NE code segments, raw
// 16-bit code); the prefixes 66 and 67 switch an instruction to 32 bits. Where the text does not
// depend on the default sizes, the entry is the very handler of DecodeSet32. The word pair
// builder takes its default width from the context's kind of code, so it must be Code16. Besides
// the flags of the 32-bit set, the handlers raise WordOperandFixupCandidate and
// StringRefCandidate16 for the 16-bit walk.
extern const HandlerSet DecodeSet16;

// The handlers of 64-bit code (the context's kind must be Code64): the rows of the one-byte,
// 0F and FPU maps with REX, 64-bit registers and defaults, and every other row through the
// rows beyond the maps in 64-bit mode. The REX byte (40 to 4F) belongs to the opcode right
// behind it, so its handler is the entry of 40 to 4F; in front of another prefix it is a line
// "db 4x" of its own. Opcodes 64-bit code lacks are "db xx" lines. Branch and RIP-relative
// targets are printed as 16-digit addresses (AddressBase64 added); the walk's flags are
// RelCallJmp (E8, E9), IndirectCallJmp (FF /2, /4) and RipRelative with RipTarget; a bare
// 32-bit address (AbsoluteMemOperand) and a possible string address in an immediate
// (StringRefCandidate) do not occur in 64-bit code.
extern const HandlerSet DecodeSet64;

// A line holds at most this many prefix bytes; one more ends the line as a data byte, so that
// no line grows past the longest instruction the processor accepts.
inline constexpr std::uint32_t MaxPrefixBytes = 14;

struct PrefixRun {
    std::uint32_t OpcodeIndex; // index of the byte after the prefixes
    bool LineDone;             // that byte was shown as data and ends the line by itself
};

// What a byte is to the prefix loop: 0 no prefix, 1 to 6 a segment override (es, cs, ss, ds,
// fs, gs), 7 operand size, 8 address size.
inline constexpr std::array<std::uint8_t, 256> PrefixKinds = [] {
    std::array<std::uint8_t, 256> kinds{};
    kinds[0x26] = 1;
    kinds[0x2E] = 2;
    kinds[0x36] = 3;
    kinds[0x3E] = 4;
    kinds[0x64] = 5;
    kinds[0x65] = 6;
    kinds[0x66] = 7;
    kinds[0x67] = 8;
    return kinds;
}();

// The prefix loop of DecodePrefixes, for a line whose first byte is a prefix.
PrefixRun TakePrefixes(DecodeContext& c, std::uint32_t index, std::uint32_t addressBase);

// Starts a listing line at index: clears the flags for the walk and the prefix state, takes the
// prefix bytes and sets CurrentAddress to addressBase + the index of the byte after them, whose
// value is left in OpcodeByte. A 66h or 67h followed by the same byte ends the line as "db 66"
// or "db 67" (LineDone), as does a prefix byte past MaxPrefixBytes; in 64-bit code a run of 66h
// or 67h stays on the instruction's line. Most lines have no prefix:
// that case is decided here, inline.
inline PrefixRun DecodePrefixes(DecodeContext& c, std::uint32_t index, std::uint32_t addressBase) {
    DecoderState& d = c.Decoder;
    d.StringRefCandidate = 0;
    d.StringRefCandidate16 = 0;
    d.WordOperandFixupCandidate = 0;
    d.RelCallJmp = 0;
    d.AbsoluteMemOperand = 0;
    d.IndirectCallJmp = 0;
    d.MovzxByteSource = 0;
    d.MovzxWordSource = 0;
    d.RipRelative = 0;
    d.SegmentPrefixText[0] = 0;
    d.SegmentPrefixSeen = 0;
    d.OperandSizeToggle = 0;
    d.AddressSizeToggle = 0;
    d.PrefixBytes = 0;
    const std::uint8_t byte = CodeByte(c, index);
    if (PrefixKinds[byte] != 0) return TakePrefixes(c, index, addressBase);
    d.OpcodeByte = byte;
    d.CurrentAddress = addressBase + index;
    return {index, false};
}

// Ends a listing line: CurrentAddress goes back to the line's first byte, over every prefix
// byte, and the prefix state is cleared.
inline void EndLine(DecodeContext& c) {
    DecoderState& d = c.Decoder;
    d.CurrentAddress -= d.PrefixBytes;
    d.PrefixBytes = 0;
    d.SegmentPrefixSeen = 0;
    d.OperandSizeToggle = 0;
    d.AddressSizeToggle = 0;
}

// Decodes one listing line from index on: DecodePrefixes, then dispatch(run) for what the
// prefixes leave (it gives the index of the line's last byte: the run's own when the line is
// done, else what the handler of the opcode byte, or a walk's rule of its own for some bytes,
// gives), then EndLine. addressBase + index is the listing address of the byte at index. Gives
// the index of the line's last byte; the walk continues at that index + 1. Afterwards
// InstructionText holds the text, CurrentAddress the address of the line's first byte, and the
// flags for the walk what the instruction raised. Both walks decode every line through it.
template <class Dispatch>
[[gnu::always_inline]] inline std::uint32_t DecodeLine(DecodeContext& c, std::uint32_t index, std::uint32_t addressBase,
                                                       Dispatch&& dispatch) {
    const PrefixRun run = DecodePrefixes(c, index, addressBase);
    const std::uint32_t last = dispatch(run);
    EndLine(c); // the line starts at its first prefix byte
    return last;
}

// DecodeLine with the handler of `set` for every opcode byte: a line as the walks decode it
// where no rule of their own applies.
std::uint32_t DecodeInstruction(DecodeContext& c, const HandlerSet& set, std::uint32_t index,
                                std::uint32_t addressBase);

} // namespace zorbix
