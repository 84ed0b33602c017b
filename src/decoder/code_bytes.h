#pragma once
// The handlers' reads of code bytes. A byte past the end of the code span reads as 0, so an
// instruction cut off by the end of the buffer still decodes, and nothing is read outside it.
#include <cstdint>

#include "decoder/decode_context.h"

namespace zorbix {

inline std::uint8_t CodeByte(const DecodeContext& c, std::uint32_t index) {
    const std::uint64_t at = std::uint64_t{c.Decoder.CodeBufferBase} + index;
    return at < c.Code.Size ? c.Code.Data[at] : 0;
}

inline std::uint16_t CodeWord(const DecodeContext& c, std::uint32_t index) {
    return static_cast<std::uint16_t>(CodeByte(c, index) | (CodeByte(c, index + 1) << 8));
}

inline std::uint32_t CodeDword(const DecodeContext& c, std::uint32_t index) {
    const std::uint64_t at = std::uint64_t{c.Decoder.CodeBufferBase} + index;
    if (at + 4 <= c.Code.Size) {
        const std::uint8_t* p = c.Code.Data + at;
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
               (std::uint32_t{p[3]} << 24);
    }
    return std::uint32_t{CodeWord(c, index)} | (std::uint32_t{CodeWord(c, index + 2)} << 16);
}

} // namespace zorbix
