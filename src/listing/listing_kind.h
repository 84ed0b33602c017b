#pragma once
// The three kinds of listing and what each gives every line of its code: the address field
// (":%04lu.%04X ", ":%08X ", ":%016llX "), its width, and the column where an instruction's text
// starts. Whatever writes, parses or compares an address field asks the kind, through
// code_address.h.
#include <cstddef>
#include <cstdint>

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

// The column of an instruction's text when its bytes take up to 11 of them.
inline constexpr std::size_t TextColumn(ListingKind kind) { return kind == ListingKind::Flat64 ? 42 : 34; }

} // namespace zorbix
