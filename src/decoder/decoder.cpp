#include "decoder/decoder.h"

#include <cstring>

#include "decoder/code_bytes.h"
#include "decoder/text.h"

namespace zorbix {

namespace {

// What a byte is to the prefix loop: 0 no prefix, 1 to 6 a segment override (es, cs, ss, ds,
// fs, gs), 7 operand size, 8 address size.
constexpr std::array<std::uint8_t, 256> PrefixKinds = [] {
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

constexpr char SegmentOverrideTexts[7][4] = {"", "es:", "cs:", "ss:", "ds:", "fs:", "gs:"};

} // namespace

PrefixRun DecodePrefixes(DisassemblyState& s, std::uint32_t index, std::uint32_t addressBase) {
    DecoderState& d = s.Decoder;
    d.StringRefCandidate = 0;
    d.StringRefCandidate16 = 0;
    d.WordOperandFixupCandidate = 0;
    d.RelCallJmp = 0;
    d.AbsoluteMemOperand = 0;
    d.IndirectCallJmp = 0;
    d.MovzxByteSource = 0;
    d.MovzxWordSource = 0;
    d.SegmentPrefixText[0] = 0;
    d.SegmentPrefixSeen = 0;
    d.OperandSizeToggle = 0;
    d.AddressSizeToggle = 0;
    d.PrefixBytes = 0;
    for (;;) {
        const std::uint8_t byte = CodeByte(s, index);
        d.OpcodeByte = byte;
        const std::uint8_t kind = PrefixKinds[byte];
        if (kind == 0) break;
        // A doubled size prefix stands for itself: the first of the two is shown as data.
        const bool doubled = kind >= 7 && CodeByte(s, index + 1) == byte;
        if (doubled || d.PrefixBytes == MaxPrefixBytes) {
            WriteDataByte(d.InstructionText, byte);
            d.CurrentAddress = addressBase + index;
            return {index, true};
        }
        if (kind == 7) {
            d.OperandSizeToggle = 1;
        } else if (kind == 8) {
            d.AddressSizeToggle = 1;
        } else {
            std::memcpy(d.SegmentPrefixText, SegmentOverrideTexts[kind], 4);
            d.SegmentPrefixSeen = 1;
        }
        ++d.PrefixBytes;
        ++index;
    }
    d.CurrentAddress = addressBase + index;
    return {index, false};
}

std::uint32_t DecodeInstruction(DisassemblyState& s, const HandlerSet& set, std::uint32_t index,
                                std::uint32_t addressBase) {
    const PrefixRun run = DecodePrefixes(s, index, addressBase);
    const std::uint8_t opcode = s.Decoder.OpcodeByte;
    const std::uint32_t last =
        run.LineDone ? run.OpcodeIndex : set[opcode](s, opcode, run.OpcodeIndex);
    EndLine(s);
    return last;
}

} // namespace zorbix
