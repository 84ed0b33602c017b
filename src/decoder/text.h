#pragma once
// Appending to the decoder's fixed text buffers. Every append stops at the buffer's end, and
// numbers are written with a digit table: no printf, no allocation on the hot path.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zorbix {

inline constexpr char UpperHexDigits[] = "0123456789ABCDEF";
inline constexpr char LowerHexDigits[] = "0123456789abcdef";

struct TextOut {
    char* Start;
    char* At;
    char* Last; // the slot kept for the terminating zero

    template <std::size_t N>
    explicit TextOut(char (&buffer)[N]) : Start(buffer), At(buffer), Last(buffer + N - 1) {}

    void Put(std::string_view text) {
        std::size_t n = text.size();
        if (n > static_cast<std::size_t>(Last - At)) n = static_cast<std::size_t>(Last - At);
        // The texts are short: a plain loop beats a call to memcpy.
        for (std::size_t i = 0; i < n; ++i)
            At[i] = text[i];
        At += n;
    }
    void Put(char c) {
        if (At < Last) *At++ = c;
    }
    // The low `digits` hex digits of v, upper case and zero-padded.
    void Hex(std::uint32_t v, int digits) {
        if (Last - At < digits) digits = static_cast<int>(Last - At);
        for (int d = digits - 1; d >= 0; --d) {
            At[d] = UpperHexDigits[v & 15];
            v >>= 4;
        }
        At += digits;
    }
    void Hex2(std::uint32_t v) { Hex(v, 2); }
    void Hex4(std::uint32_t v) { Hex(v, 4); }
    void Hex8(std::uint32_t v) { Hex(v, 8); }
    // A displacement of `digits` hex digits as a sign and a magnitude: "+10", "-04".
    // With spaced, a blank stands on either side of the sign: " - 04".
    void SignedHex(std::uint32_t v, int digits, bool spaced) {
        const std::uint32_t top = 1u << (digits * 4 - 1);
        const std::uint32_t mask = top | (top - 1);
        v &= mask;
        const bool negative = (v & top) != 0;
        if (spaced) Put(' ');
        Put(negative ? '-' : '+');
        if (spaced) Put(' ');
        Hex(negative ? (0u - v) & mask : v, digits);
    }
    // Ends the text with its zero and gives its length.
    std::size_t Finish() {
        *At = 0;
        return static_cast<std::size_t>(At - Start);
    }
};

// "db " and a byte as two lower-case hex digits: the text of a byte that decodes to nothing.
inline void WriteDataByte(char (&buffer)[100], std::uint8_t byte) {
    TextOut out(buffer);
    out.Put("db ");
    out.Put(LowerHexDigits[byte >> 4]);
    out.Put(LowerHexDigits[byte & 15]);
    out.Finish();
}

} // namespace zorbix
