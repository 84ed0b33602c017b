#pragma once
// What a handler decodes from: the decoder's state, the code bytes with their bounds, and the
// kind of code, which the caller sets (the handlers know nothing of the file's format).
#include <cstddef>
#include <cstdint>

#include "decoder/decoder_state.h"

namespace zorbix {

enum class CodeKind : std::uint8_t { Code32, Code16 };

struct CodeSpan {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
};

struct DecodeContext {
    CodeSpan Code;                    // bytes are read at Code.Data + CodeBufferBase + index
    CodeKind Kind = CodeKind::Code32; // 16-bit code: NE code segments and 16-bit raw code
    DecoderState Decoder;
};

} // namespace zorbix
