/*
 * Makes strings of code addresses, and converts flat addresses between the walk's form and the
 * shown one by adding or subtracting the image base.
 */
#include "listing/code_address.h"

#include "analysis/image_tables.h"

namespace zorbix {

std::string AddressText(const CodeAddress& a) {
    // Flat64 has the longest field, 17 characters, so the buffer fits each kind.
    char text[AddressFieldWidth(ListingKind::Flat64)];
    return std::string(text, PutAddressText(text, a));
}

std::string AddressField(const CodeAddress& a) {
    char text[AddressFieldWidth(ListingKind::Flat64)];
    return std::string(text, PutAddressField(text, a));
}

CodeAddress FlatCodeAddress(const ImageTables& image, std::uint32_t walkAddress) {
    return FlatAddress(KindOfListing(image), image.ImageBase64 + walkAddress);
}

std::uint32_t FlatWalkAddress(const ImageTables& image, const CodeAddress& address) {
    // 0x140001000 with base 0x140000000 gives 0x1000.
    return static_cast<std::uint32_t>(address.Offset - image.ImageBase64);
}

} // namespace zorbix
