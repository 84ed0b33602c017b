#pragma once
// Addresses relative to the instruction pointer in 64-bit code: the address a [rip+disp32]
// operand names, and where the decoder keeps it for the walk.
#include <cstdint>

#include "decoder/decode_context.h"

namespace zorbix {

// next is the address of the byte after the instruction. With 32-bit addressing (67h) the
// processor keeps the sum to 32 bits.
inline std::uint64_t RelativeTarget(std::uint64_t next, std::int64_t disp, bool address32) {
    const std::uint64_t target = next + static_cast<std::uint64_t>(disp);
    return address32 ? target & 0xFFFFFFFFu : target;
}

// Raises RipRelative with the target (a printed address, AddressBase64 included).
inline void KeepRipTarget(DecodeContext& c, std::uint64_t target) {
    c.Decoder.RipRelative = 1;
    c.Decoder.RipTarget = target - c.AddressBase64;
}

} // namespace zorbix
