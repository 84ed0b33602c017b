#pragma once
// The handlers' reads of code bytes. A byte past the end of the file buffer reads as 0, so an
// instruction cut off by the end of the buffer still decodes, and nothing is read outside it.
#include <cstdint>

#include "app/state.h"

namespace zorbix {

inline std::uint8_t CodeByte(const DisassemblyState& s, std::uint32_t index) {
    const std::uint64_t at = std::uint64_t{s.Decoder.CodeBufferBase} + index;
    return at < s.FileBuffer.size() ? s.FileBuffer[at] : 0;
}

inline std::uint16_t CodeWord(const DisassemblyState& s, std::uint32_t index) {
    return static_cast<std::uint16_t>(CodeByte(s, index) | (CodeByte(s, index + 1) << 8));
}

inline std::uint32_t CodeDword(const DisassemblyState& s, std::uint32_t index) {
    const std::uint64_t at = std::uint64_t{s.Decoder.CodeBufferBase} + index;
    if (at + 4 <= s.FileBuffer.size()) {
        const std::uint8_t* p = s.FileBuffer.data() + at;
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
               (std::uint32_t{p[3]} << 24);
    }
    return std::uint32_t{CodeWord(s, index)} | (std::uint32_t{CodeWord(s, index + 2)} << 16);
}

} // namespace zorbix
