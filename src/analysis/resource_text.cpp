#include "analysis/resource_text.h"

#include <array>

namespace zorbix {

namespace {

// Code page 1252 from 0x80 to 0x9F; its other bytes are the Latin-1 characters of the same value,
// and the five bytes it leaves unassigned stay as they are.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t AnsiChar(std::uint8_t b) { return b >= 0x80 && b < 0xA0 ? Windows1252High[b - 0x80] : char16_t{b}; }

constexpr char16_t Replacement = 0xFFFD;

// The code point of the UTF-8 sequence at text[at], and its length; Replacement and 1 for a
// byte that starts no valid sequence.
char32_t Utf8Char(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t n;
    char32_t c, lowest;
    if ((lead & 0xE0) == 0xC0) {
        n = 2, c = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, c = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, c = lead & 0x07, lowest = 0x10000;
    } else {
        return Replacement;
    }
    if (at + n > text.size()) return Replacement;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return Replacement;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode form no character.
    if (c < lowest || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return Replacement;
    length = n;
    return c;
}

} // namespace

std::u16string AnsiText(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.push_back(AnsiChar(static_cast<std::uint8_t>(b)));
    return out;
}

std::u16string Utf8Text(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length;
        const char32_t c = Utf8Char(bytes, at, length);
        at += length;
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

bool ReadWideText(const ByteReader& r, std::uint64_t& at, std::u16string& out) {
    out.clear();
    std::uint16_t c;
    while (r.U16(at, c)) {
        at += 2;
        if (c == 0) return true;
        out.push_back(c);
    }
    at = r.Size;
    return false;
}

bool ReadAnsiText(const ByteReader& r, std::uint64_t& at, std::u16string& out) {
    out.clear();
    std::uint8_t c;
    while (r.U8(at, c)) {
        at += 1;
        if (c == 0) return true;
        out.push_back(AnsiChar(c));
    }
    at = r.Size;
    return false;
}

bool ReadText(const ByteReader& r, ResourceFormat format, std::uint64_t& at, std::u16string& out) {
    return format == ResourceFormat::Pe ? ReadWideText(r, at, out) : ReadAnsiText(r, at, out);
}

bool ReadCountedWideText(const ByteReader& r, std::uint64_t at, std::uint64_t count, std::u16string& out) {
    out.clear();
    if (count > r.Size / 2 || !r.Has(at, 2 * count)) return false;
    out.resize(count);
    for (std::uint64_t i = 0; i < count; ++i)
        out[i] = static_cast<char16_t>(r.Data[at + 2 * i] | (r.Data[at + 2 * i + 1] << 8));
    return true;
}

bool ReadNameOrNumber(const ByteReader& r, ResourceFormat format, std::uint64_t& at, ResourceId& out) {
    out = {};
    if (format == ResourceFormat::Pe) {
        std::uint16_t first;
        if (!r.U16(at, first)) return false;
        if (first == 0xFFFF) {
            if (!r.U16(at + 2, out.Number)) return false;
            at += 4;
            return true;
        }
        out.HasName = true;
        return ReadWideText(r, at, out.Name);
    }
    std::uint8_t first;
    if (!r.U8(at, first)) return false;
    if (first == 0xFF) {
        if (!r.U16(at + 1, out.Number)) return false;
        at += 3;
        return true;
    }
    out.HasName = true;
    return ReadAnsiText(r, at, out.Name);
}

} // namespace zorbix
