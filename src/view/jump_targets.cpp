/*
 * Reads the jump or call target out of a listing line's text and returns it as address text.
 * TransferTarget checks the mnemonic at the listing's text column, then takes all that follows the
 * next blank as the operand. Flat listings also need the address to lie in a code object; 16-bit
 * targets are checked by form alone.
 */
#include "view/jump_targets.h"

#include <algorithm>

#include "base/hex_text.h"
#include "listing/listing_kind.h"

namespace zorbix {

namespace {

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for empty text, so callers check the length first.
bool AllOf(std::string_view text, bool (*test)(char)) { return std::all_of(text.begin(), text.end(), test); }

// "DDDD.HHHH": a segment number in decimal and an offset in hexadecimal.
bool IsSegmentAddress(std::string_view text) {
    return text.size() == 9 && AllOf(text.substr(0, 4), IsDigit) && text[4] == '.' && AllOf(text.substr(5), IsUpperHex);
}

// v is the address as printed: in 64-bit listings the 64-bit base is part of it.
bool InCode(const ImageTables& image, std::uint64_t v) {
    const std::uint64_t base = image.ImageBase64 + image.ImageBase;
    const std::uint64_t start = base + image.CodeRva;
    const std::uint64_t end = start + image.CodeSize;
    // With a base of 0x400000, a CodeRva of 0x1000 and a CodeSize of 0x2000, the first object
    // covers 0x401000 to 0x402FFF; an address from 0x403000 on is tried against the second.
    if (v >= end && image.HasSecondCodeObject) {
        const std::uint64_t second = base + image.SecondCodeRva;
        return v >= second && v < second + image.SecondCodeSize;
    }
    return v >= start && v < end;
}

} // namespace

std::optional<std::string> TransferTarget(std::string_view line, const ImageTables& image, Transfer kind) {
    // The one letter "j" matches conditional jumps as well as jmp.
    const std::string_view mnemonic = kind == Transfer::Jump ? "j" : "call";
    const ListingKind listing = KindOfListing(image);
    const std::size_t column = TextColumn(listing);
    // The length is tested before substr, which throws when it starts past the end.
    if (line.empty() || line[0] != ':' || line.size() <= column || line.substr(column, mnemonic.size()) != mnemonic)
        return std::nullopt;
    const std::size_t space = line.find(' ', column);
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view operand = line.substr(space + 1);
    if (listing != ListingKind::Seg16) {
        // The exact length refuses any operand with more text around the address.
        if (operand.size() != AddressDigits(listing) || !AllOf(operand, IsUpperHex)) return std::nullopt;
        bool error = false;
        if (!InCode(image, HexTextToNumber64(operand, error))) return std::nullopt;
        return std::string(operand);
    }
    if (operand.size() == 4 && AllOf(operand, IsUpperHex)) {
        // An offset in the line's own segment.
        const std::string_view segment = line.substr(1, 5);
        if (line.size() < 10 || !IsSegmentAddress(line.substr(1, 9))) return std::nullopt;
        // The segment part keeps its dot: operand 0123 on a line at :0001.0040 gives 0001.0123.
        return std::string(segment) + std::string(operand);
    }
    const std::string_view address = operand.size() == 10 && operand.back() == 'h' ? operand.substr(0, 9) : operand;
    if (!IsSegmentAddress(address)) return std::nullopt;
    return std::string(address);
}

} // namespace zorbix
