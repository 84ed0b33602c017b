/*
 * Chooses the listing kind from the image's format flags and converts flat addresses to and from
 * the fixed-width hexadecimal text that the kind calls for.
 */
#include "listing/listing_kind.h"

#include <cstdio>

#include "analysis/image_tables.h"
#include "base/hex_text.h"

namespace zorbix {

ListingKind KindOfListing(const ImageTables& image) {
    if (image.IsNE || image.Is16BitBinary) return ListingKind::Seg16;
    return image.IsPe32Plus ? ListingKind::Flat64 : ListingKind::Flat32;
}

std::string HexAddress(ListingKind kind, std::uint64_t address) {
    char text[20];
    if (kind == ListingKind::Flat64)
        std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(address));
    else
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(address));
    return text;
}

std::string FlatAddressField(const ImageTables& image, std::uint32_t address) {
    return ":" + HexAddress(KindOfListing(image), image.ImageBase64 + address);
}

std::uint32_t FlatFieldAddress(const ImageTables& image, std::string_view field) {
    bool error = false;
    // The length alone tells the two forms apart: 9 characters or fewer are a 32-bit field. In a
    // longer one the base comes off, so ":0000000140001000" with base 0x140000000 gives 0x1000.
    // The field must not be empty, as substr(1) would throw.
    if (field.size() <= AddressFieldWidth(ListingKind::Flat32)) return HexTextToNumber(field.substr(1), error);
    return static_cast<std::uint32_t>(HexTextToNumber64(field.substr(1), error) - image.ImageBase64);
}

} // namespace zorbix
