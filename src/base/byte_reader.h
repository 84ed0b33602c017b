#pragma once
// The one way to read untrusted file data: every read compares offset + width with the
// length in 64-bit arithmetic and reports false instead of reading past the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorbix {

struct ByteReader {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;

    bool Has(std::uint64_t offset, std::uint64_t width) const { return offset <= Size && width <= Size - offset; }
    bool U8(std::uint64_t offset, std::uint8_t& v) const {
        if (!Has(offset, 1)) return false;
        v = Data[offset];
        return true;
    }
    bool U16(std::uint64_t offset, std::uint16_t& v) const {
        if (!Has(offset, 2)) return false;
        v = static_cast<std::uint16_t>(Data[offset] | (Data[offset + 1] << 8));
        return true;
    }
    bool U32(std::uint64_t offset, std::uint32_t& v) const {
        if (!Has(offset, 4)) return false;
        v = static_cast<std::uint32_t>(Data[offset]) | (static_cast<std::uint32_t>(Data[offset + 1]) << 8) |
            (static_cast<std::uint32_t>(Data[offset + 2]) << 16) | (static_cast<std::uint32_t>(Data[offset + 3]) << 24);
        return true;
    }
    bool U64(std::uint64_t offset, std::uint64_t& v) const {
        std::uint32_t low, high;
        if (!Has(offset, 8) || !U32(offset, low) || !U32(offset + 4, high)) return false;
        v = (std::uint64_t{high} << 32) | low;
        return true;
    }
    // The width bytes at offset, for tables read whole.
    bool Bytes(std::uint64_t offset, std::uint64_t width, const std::uint8_t*& out) const {
        if (!Has(offset, width)) return false;
        out = Data + offset;
        return true;
    }
    // Value or fallback, for fields whose absence means zero.
    std::uint16_t U16Or(std::uint64_t offset, std::uint16_t fallback = 0) const {
        std::uint16_t v;
        return U16(offset, v) ? v : fallback;
    }
    std::uint32_t U32Or(std::uint64_t offset, std::uint32_t fallback = 0) const {
        std::uint32_t v;
        return U32(offset, v) ? v : fallback;
    }
    std::uint64_t U64Or(std::uint64_t offset, std::uint64_t fallback = 0) const {
        std::uint64_t v;
        return U64(offset, v) ? v : fallback;
    }
    // A zero-terminated text at offset, cut at maxLength characters and at the end of the data.
    // False when offset itself lies outside the data.
    bool Text(std::uint64_t offset, std::size_t maxLength, std::string& out) const {
        out.clear();
        if (offset >= Size) return false;
        std::size_t n = 0;
        while (offset + n < Size && n < maxLength && Data[offset + n] != 0)
            ++n;
        out.assign(reinterpret_cast<const char*>(Data + offset), n);
        return true;
    }
    // A length-prefixed text (one length byte, then the characters), cut to the data and maxLength.
    bool PascalText(std::uint64_t offset, std::size_t maxLength, std::string& out) const {
        out.clear();
        std::uint8_t len;
        if (!U8(offset, len)) return false;
        std::size_t n = len;
        if (n > Size - (offset + 1)) n = Size - (offset + 1);
        if (n > maxLength) n = maxLength;
        out.assign(reinterpret_cast<const char*>(Data + offset + 1), n);
        return true;
    }
};

} // namespace zorbix
