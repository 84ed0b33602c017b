#pragma once
// The address of a code line as its listing shows it, and the one formatter and the one parser of
// the address field of each kind: ":%08X" (flat 32-bit), ":%016llX" (flat 64-bit) and
// ":%04lu.%04X" (a segment number in decimal and an offset in hexadecimal). Whatever writes,
// parses or compares an address field goes through these.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "decoder/text.h"
#include "listing/listing_kind.h"

namespace zorbix {

struct ImageTables;

// Seg16: Segment is the segment number (fields show four decimal digits: segments number at
// most MaxObjects) and Offset the offset in it (four hexadecimal digits of its low 16 bits).
// Flat32 and Flat64: Segment is 0 and Offset the address as the listing shows it, in a 64-bit
// listing with the 64-bit base added to the walk's RVA. Addresses of one kind order as their
// fields do.
struct CodeAddress {
    ListingKind Kind = ListingKind::Flat32;
    std::uint32_t Segment = 0;
    std::uint64_t Offset = 0;
    friend constexpr auto operator<=>(const CodeAddress&, const CodeAddress&) = default;
};

// A flat address of a flat listing's kind: a 64-bit one in Flat64 listings, else its low 32 bits.
constexpr CodeAddress FlatAddress(ListingKind kind, std::uint64_t address) {
    if (kind == ListingKind::Flat64) return {ListingKind::Flat64, 0, address};
    return {ListingKind::Flat32, 0, static_cast<std::uint32_t>(address)};
}

// An address of a 16-bit listing: segment number and the low 16 bits of offset.
constexpr CodeAddress SegmentAddress(std::uint32_t segment, std::uint32_t offset) {
    return {ListingKind::Seg16, segment, offset & 0xFFFF};
}

// Characters of the address text without the ":": 8, 16, or 4 + 1 + 4.
inline constexpr std::size_t AddressTextLength(ListingKind kind) { return AddressFieldWidth(kind) - 1; }

// Writes the address text, without the ":", into out (AddressTextLength characters, no
// terminating zero); gives the count. Inline and table-driven: the walks write one per line.
[[gnu::always_inline]] inline std::size_t PutAddressText(char* out, const CodeAddress& a) {
    switch (a.Kind) {
    case ListingKind::Flat64:
        PutDwordDigits(out, static_cast<std::uint32_t>(a.Offset >> 32));
        PutDwordDigits(out + 8, static_cast<std::uint32_t>(a.Offset));
        return 16;
    case ListingKind::Seg16: {
        std::uint32_t segment = a.Segment;
        for (int i = 3; i >= 0; --i, segment /= 10)
            out[i] = static_cast<char>('0' + segment % 10);
        out[4] = '.';
        std::memcpy(out + 5, HexPairs.Pairs[(a.Offset >> 8) & 0xFF], 2);
        std::memcpy(out + 7, HexPairs.Pairs[a.Offset & 0xFF], 2);
        return 9;
    }
    default:
        PutDwordDigits(out, static_cast<std::uint32_t>(a.Offset));
        return 8;
    }
}

// The address field: ":" and the address text (AddressFieldWidth characters); gives the count.
[[gnu::always_inline]] inline std::size_t PutAddressField(char* out, const CodeAddress& a) {
    out[0] = ':';
    return 1 + PutAddressText(out + 1, a);
}

// The same as texts, for everything but the walks' lines.
std::string AddressText(const CodeAddress& a);
std::string AddressField(const CodeAddress& a);

namespace address_digits {
// Per character its value as a digit of a field, or 0xFF for a character that is none: the
// lookups parse every line they pass, so the digits are read from a table without a branch each.
using Table = std::array<std::uint8_t, 256>;
constexpr Table Make(bool hex) {
    Table table{};
    table.fill(0xFF);
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'A'; hex && c <= 'F'; ++c)
        table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    return table;
}
inline constexpr Table Hex = Make(true);
inline constexpr Table Decimal = Make(false);

// The N digits at text in the table's base (10 or 16); false when one is no digit.
template <std::size_t N>
bool Read(const char* text, const Table& digits, unsigned base, std::uint64_t& value) {
    std::uint64_t v = 0;
    unsigned seen = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const unsigned d = digits[static_cast<unsigned char>(text[i])];
        seen |= d;
        v = v * base + d;
    }
    value = v;
    return (seen & 0xF0) == 0;
}
} // namespace address_digits

// The address of a text of kind `kind` that is exactly what PutAddressText writes: upper-case
// hexadecimal digits, and for Seg16 decimal segment digits and "."; none for any other text.
inline std::optional<CodeAddress> ParseAddressText(ListingKind kind, std::string_view text) {
    using namespace address_digits;
    if (text.size() != AddressTextLength(kind)) return std::nullopt;
    std::uint64_t value = 0, offset = 0;
    switch (kind) {
    case ListingKind::Flat64:
        if (!Read<16>(text.data(), Hex, 16, value)) return std::nullopt;
        return FlatAddress(kind, value);
    case ListingKind::Seg16:
        if (text[4] != '.' || !Read<4>(text.data(), Decimal, 10, value) || !Read<4>(text.data() + 5, Hex, 16, offset))
            return std::nullopt;
        return SegmentAddress(static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(offset));
    default:
        if (!Read<8>(text.data(), Hex, 16, value)) return std::nullopt;
        return FlatAddress(kind, value);
    }
}

// The address field at the start of a listing line (what follows it does not count); none when
// the line does not begin with a field of that kind.
inline std::optional<CodeAddress> LineAddress(ListingKind kind, std::string_view line) {
    if (line.size() < AddressFieldWidth(kind) || line[0] != ':') return std::nullopt;
    return ParseAddressText(kind, line.substr(1, AddressTextLength(kind)));
}

// Flat listings: the address a walk address (an RVA in 64-bit listings) is shown as, and the walk
// address of a shown one.
CodeAddress FlatCodeAddress(const ImageTables& image, std::uint32_t walkAddress);
std::uint32_t FlatWalkAddress(const ImageTables& image, const CodeAddress& address);

} // namespace zorbix
