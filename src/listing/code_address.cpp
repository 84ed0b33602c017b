#include "listing/code_address.h"

#include "analysis/image_tables.h"

namespace zorbix {

namespace {

constexpr int NoDigit = -1;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return NoDigit;
}

int DecimalDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : NoDigit; }

// The number of text in digits of base; none when a character is no digit.
std::optional<std::uint64_t> Digits(std::string_view text, int (*digit)(char), unsigned base) {
    std::uint64_t value = 0;
    for (char c : text) {
        const int d = digit(c);
        if (d == NoDigit) return std::nullopt;
        value = value * base + static_cast<unsigned>(d);
    }
    return value;
}

} // namespace

std::string AddressText(const CodeAddress& a) {
    char text[AddressFieldWidth(ListingKind::Flat64)];
    return std::string(text, PutAddressText(text, a));
}

std::string AddressField(const CodeAddress& a) {
    char text[AddressFieldWidth(ListingKind::Flat64)];
    return std::string(text, PutAddressField(text, a));
}

std::optional<CodeAddress> ParseAddressText(ListingKind kind, std::string_view text) {
    if (text.size() != AddressTextLength(kind)) return std::nullopt;
    if (kind != ListingKind::Seg16) {
        const std::optional<std::uint64_t> address = Digits(text, HexDigit, 16);
        if (!address) return std::nullopt;
        return FlatAddress(kind, *address);
    }
    if (text[4] != '.') return std::nullopt;
    const std::optional<std::uint64_t> segment = Digits(text.substr(0, 4), DecimalDigit, 10);
    const std::optional<std::uint64_t> offset = Digits(text.substr(5), HexDigit, 16);
    if (!segment || !offset) return std::nullopt;
    return SegmentAddress(static_cast<std::uint32_t>(*segment), static_cast<std::uint32_t>(*offset));
}

std::optional<CodeAddress> LineAddress(ListingKind kind, std::string_view line) {
    if (line.size() < AddressFieldWidth(kind) || line[0] != ':') return std::nullopt;
    return ParseAddressText(kind, line.substr(1, AddressTextLength(kind)));
}

CodeAddress FlatCodeAddress(const ImageTables& image, std::uint32_t walkAddress) {
    return FlatAddress(KindOfListing(image), image.ImageBase64 + walkAddress);
}

std::uint32_t FlatWalkAddress(const ImageTables& image, const CodeAddress& address) {
    return static_cast<std::uint32_t>(address.Offset - image.ImageBase64);
}

} // namespace zorbix
