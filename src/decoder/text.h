#pragma once
// Appending to the decoder's fixed text buffers. Every append stops at the buffer's end, and
// numbers are written with a digit table: no printf, no allocation on the hot path.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "decoder/decoder_state.h"

namespace zorbix {

inline constexpr char UpperHexDigits[] = "0123456789ABCDEF";
inline constexpr char LowerHexDigits[] = "0123456789abcdef";

// "00" to "FF": two hex digits per byte value, so numbers are written a byte at a time.
struct HexPairTable {
    char Pairs[256][2];
    constexpr HexPairTable() : Pairs() {
        for (int v = 0; v < 256; ++v) {
            Pairs[v][0] = UpperHexDigits[v >> 4];
            Pairs[v][1] = UpperHexDigits[v & 15];
        }
    }
};
inline constexpr HexPairTable HexPairs;

// Moves the first and the last N bytes of count (N <= count <= 2N) bytes: two moves of a known
// size cover every length in between and touch only the bytes of the text.
template <std::size_t N>
void CopyEnds(char* to, const char* from, std::size_t count) {
    char head[N], tail[N];
    std::memcpy(head, from, N);
    std::memcpy(tail, from + count - N, N);
    std::memcpy(to, head, N);
    std::memcpy(to + count - N, tail, N);
}

// Copies count bytes. The texts are short: up to 32 bytes take two moves of a known size, with
// no call and no loop per character. The shortest (register names) are tested for first.
inline void CopyText(char* to, const char* from, std::size_t count) {
    if (count < 4) {
        if (count == 0) return;
        // 1 to 3 bytes: the first, the middle and the last.
        const char first = from[0], middle = from[count / 2], last = from[count - 1];
        to[0] = first;
        to[count / 2] = middle;
        to[count - 1] = last;
    } else if (count < 8) {
        CopyEnds<4>(to, from, count);
    } else if (count < 16) {
        CopyEnds<8>(to, from, count);
    } else if (count <= 32) {
        CopyEnds<16>(to, from, count);
    } else {
        std::memcpy(to, from, count);
    }
}

// The low `digits` hex digits of v at `to`, two at a time.
inline void PutHexDigits(char* to, std::uint32_t v, int digits) {
    for (; digits >= 2; digits -= 2, v >>= 8)
        std::memcpy(to + digits - 2, HexPairs.Pairs[v & 0xFF], 2);
    if (digits == 1) to[0] = UpperHexDigits[v & 15];
}

// The eight digits of a dword, the commonest number, written out without a loop.
inline void PutDwordDigits(char* to, std::uint32_t v) {
    std::memcpy(to, HexPairs.Pairs[v >> 24], 2);
    std::memcpy(to + 2, HexPairs.Pairs[(v >> 16) & 0xFF], 2);
    std::memcpy(to + 4, HexPairs.Pairs[(v >> 8) & 0xFF], 2);
    std::memcpy(to + 6, HexPairs.Pairs[v & 0xFF], 2);
}

// A name of at most seven characters, padded to eight bytes so that it is copied in one move.
struct ShortText {
    char Text[7] = {};
    std::uint8_t Length = 0;
    constexpr ShortText() = default;
    constexpr explicit ShortText(std::string_view s) {
        for (; Length < s.size() && Length < sizeof Text; ++Length)
            Text[Length] = s[Length];
    }
    constexpr std::string_view View() const { return {Text, Length}; }
};

template <std::size_t N>
constexpr std::array<ShortText, N> ShortTexts(const std::array<std::string_view, N>& texts) {
    std::array<ShortText, N> padded{};
    for (std::size_t i = 0; i < N; ++i)
        padded[i] = ShortText(texts[i]);
    return padded;
}

struct TextOut {
    char* Start;
    char* At;
    char* Last;                         // the slot kept for the terminating zero
    std::uint8_t* LengthSlot = nullptr; // where Finish records the length, if anywhere

    template <std::size_t N>
    explicit TextOut(char (&buffer)[N]) : Start(buffer), At(buffer), Last(buffer + N - 1) {}
    // The instruction text: Finish also records its length, so the walk need not measure it.
    explicit TextOut(DecoderState& d) : TextOut(d.InstructionText) { LengthSlot = &d.InstructionTextLength; }

    // The whole text when it fits, so a literal's length stays a constant of the copy; else
    // what fits.
    void Put(std::string_view text) {
        if (text.size() <= static_cast<std::size_t>(Last - At)) {
            CopyText(At, text.data(), text.size());
            At += text.size();
        } else {
            const auto room = static_cast<std::size_t>(Last - At);
            std::memcpy(At, text.data(), room);
            At += room;
        }
    }
    // With room for all eight bytes, the padding lands past the text, where the next text or
    // the terminating zero overwrites it.
    void Put(const ShortText& text) {
        if (Last - At >= 8) {
            std::memcpy(At, &text, 8);
            At += text.Length;
        } else {
            // The mask changes nothing but lets the compiler see the copy stays in the name.
            Put(std::string_view(text.Text, text.Length & 7u));
        }
    }
    void Put(char c) {
        if (At < Last) *At++ = c;
    }
    // The low `digits` hex digits of v, upper case and zero-padded; the lowest that fit.
    void Hex(std::uint32_t v, int digits) {
        if (Last - At >= digits) {
            if (digits == 8)
                PutDwordDigits(At, v);
            else
                PutHexDigits(At, v, digits);
            At += digits;
        } else {
            const auto room = static_cast<int>(Last - At);
            PutHexDigits(At, v, room);
            At += room;
        }
    }
    void Hex2(std::uint32_t v) { Hex(v, 2); }
    void Hex4(std::uint32_t v) { Hex(v, 4); }
    void Hex8(std::uint32_t v) { Hex(v, 8); }
    void Hex16(std::uint64_t v) {
        if (Last - At >= 16) {
            PutDwordDigits(At, static_cast<std::uint32_t>(v >> 32));
            PutDwordDigits(At + 8, static_cast<std::uint32_t>(v));
            At += 16;
            return;
        }
        Hex8(static_cast<std::uint32_t>(v >> 32));
        Hex8(static_cast<std::uint32_t>(v));
    }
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
        const auto length = static_cast<std::size_t>(At - Start);
        if (LengthSlot) *LengthSlot = static_cast<std::uint8_t>(length);
        return length;
    }
};

// "db " and a byte as two lower-case hex digits: the text of a byte that decodes to nothing.
inline void WriteDataByte(DecoderState& d, std::uint8_t byte) {
    TextOut out(d);
    out.Put("db ");
    out.Put(LowerHexDigits[byte >> 4]);
    out.Put(LowerHexDigits[byte & 15]);
    out.Finish();
}

} // namespace zorbix
