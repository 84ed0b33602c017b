#pragma once
// What a handler decodes from: the decoder's state, the code bytes with their bounds, and the
// kind of code, which the caller sets (the handlers know nothing of the file's format).
#include <cstddef>
#include <cstdint>

#include "decoder/decoder_state.h"

namespace zorbix {

enum class CodeKind : std::uint8_t { Code32, Code16, Code64 };

struct CodeSpan {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
};

struct DecodeContext {
    CodeSpan Code;                    // bytes are read at Code.Data + CodeBufferBase + index
    CodeKind Kind = CodeKind::Code32; // 16-bit code: NE code segments and 16-bit raw code
    DecoderState Decoder;
    // 64-bit code: the addresses the decoder works with (CurrentAddress, RipTarget) are
    // relative to this base, as a 64-bit image's RVAs are; only the printed addresses (branch
    // and RIP-relative targets) add it.
    std::uint64_t AddressBase64 = 0;
};

} // namespace zorbix
