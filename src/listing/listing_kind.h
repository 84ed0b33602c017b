#pragma once
// The three kinds of listing and what each gives every line of its code: the address field
// (":%04lu.%04X ", ":%08X ", ":%016llX "), how many characters of a line the address lookups
// compare, and the column where an instruction's text starts. Whatever writes, parses or compares
// an address field asks the kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorbix {

enum class ListingKind : std::uint8_t { Seg16, Flat32, Flat64 };

struct ImageTables;
// NE files and 16-bit raw code give Seg16 listings, PE32+ images Flat64, everything else Flat32.
ListingKind KindOfListing(const ImageTables& image);

// Characters of the address field before its trailing space: the colon and the digits.
inline constexpr std::uint32_t AddressFieldWidth(ListingKind kind) {
    switch (kind) {
    case ListingKind::Seg16:
        return 10;
    case ListingKind::Flat64:
        return 17;
    default:
        return 9;
    }
}

// Hexadecimal digits of a flat address: 8, or 16 in 64-bit listings (a 16-bit address is a
// segment number and an offset of 4 digits each).
inline constexpr std::uint32_t AddressDigits(ListingKind kind) { return kind == ListingKind::Flat64 ? 16 : 8; }

// The column of an instruction's text when its bytes take up to 11 of them.
inline constexpr std::size_t TextColumn(ListingKind kind) { return kind == ListingKind::Flat64 ? 42 : 34; }

// A flat address in upper-case hexadecimal with the kind's number of digits: "%08X" of its low
// 32 bits, or "%016llX".
std::string HexAddress(ListingKind kind, std::uint64_t address);

// Flat listings' walk addresses (RVAs in 64-bit listings) and their address fields (":" and the
// digits): the field of an address, with the 64-bit base added, and the address of a field.
std::string FlatAddressField(const ImageTables& image, std::uint32_t address);
std::uint32_t FlatFieldAddress(const ImageTables& image, std::string_view field);

} // namespace zorbix
