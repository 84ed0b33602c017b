#include "decoder/decoder.h"

#include <cstring>

#include "decoder/code_bytes.h"
#include "decoder/text.h"

namespace zorbix {

namespace {

constexpr char SegmentOverrideTexts[7][4] = {"", "es:", "cs:", "ss:", "ds:", "fs:", "gs:"};

} // namespace

PrefixRun TakePrefixes(DecodeContext& c, std::uint32_t index, std::uint32_t addressBase) {
    DecoderState& d = c.Decoder;
    for (;;) {
        const std::uint8_t byte = CodeByte(c, index);
        d.OpcodeByte = byte;
        const std::uint8_t kind = PrefixKinds[byte];
        if (kind == 0) break;
        // A doubled size prefix stands for itself: the first of the two is shown as data. In
        // 64-bit code a run of 66h or 67h is padding in front of the instruction (compilers align
        // with 66 66 2E 0F 1F 84 ..., 66 66 90, assemblers with 67 67 in front of an instruction)
        // and stays on its line.
        const bool doubled = kind >= 7 && CodeByte(c, index + 1) == byte && c.Kind != CodeKind::Code64;
        if (doubled || d.PrefixBytes == MaxPrefixBytes) {
            WriteDataByte(d, byte);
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

std::uint32_t DecodeInstruction(DecodeContext& c, const HandlerSet& set, std::uint32_t index,
                                std::uint32_t addressBase) {
    return DecodeLine(c, index, addressBase, [&](const PrefixRun& run) {
        const std::uint8_t opcode = c.Decoder.OpcodeByte;
        return run.LineDone ? run.OpcodeIndex : set[opcode](c, opcode, run.OpcodeIndex);
    });
}

} // namespace zorbix
