/*
 * Reads a jump or call target out of a listing line's text: the mnemonic at the text column, then
 * everything after the next blank as the operand. Targets in flat listings must also lie in a code
 * object; 16-bit ones are not range-tested.
 */
#include "view/jump_targets.h"

#include <string>

#include "listing/listing_reader.h"

namespace zorbix {

namespace {

// v is the address as printed: in 64-bit listings the 64-bit base is part of it.
bool InCode(const ImageTables& image, std::uint64_t v) {
    const std::uint64_t base = image.ImageBase64 + image.ImageBase;
    const std::uint64_t start = base + image.CodeRva;
    const std::uint64_t end = start + image.CodeSize;
    // The second object is tried just for addresses at or past the first one's end. With start
    // 0x401000 and size 0x2000, 0x402FFF is inside the first, while 0x403000 must fall in the
    // second.
    if (v >= end && image.HasSecondCodeObject) {
        const std::uint64_t second = base + image.SecondCodeRva;
        return v >= second && v < second + image.SecondCodeSize;
    }
    return v >= start && v < end;
}

} // namespace

std::optional<CodeAddress> TransferTarget(std::string_view line, const ImageTables& image, Transfer kind) {
    const std::string_view mnemonic = kind == Transfer::Jump ? "j" : "call";
    const ListingKind listing = KindOfListing(image);
    const std::size_t column = TextColumn(listing);
    // The length test must come before substr, which throws when the column lies past the line's
    // end. Matching "j" alone accepts conditional jumps too.
    if (line.empty() || line[0] != ':' || line.size() <= column || line.substr(column, mnemonic.size()) != mnemonic)
        return std::nullopt;
    const std::size_t space = line.find(' ', column);
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view operand = line.substr(space + 1);
    if (listing != ListingKind::Seg16) {
        const std::optional<CodeAddress> target = ParseAddressText(listing, operand);
        if (!target || !InCode(image, target->Offset)) return std::nullopt;
        return target;
    }
    if (operand.size() == 4) {
        // An offset in the line's own segment: the line's segment digits and "." before it.
        if (!LineAddress(listing, line)) return std::nullopt;
        // On a line starting ":0001.0100", the operand "0120" becomes "0001.0120".
        return ParseAddressText(listing, std::string(line.substr(1, 5)) + std::string(operand));
    }
    // "0002.0010h" has 10 characters and is cut to "0002.0010".
    const std::string_view address = operand.size() == 10 && operand.back() == 'h' ? operand.substr(0, 9) : operand;
    return ParseAddressText(listing, address);
}

bool LineTransfers(ListingStore& st, const ImageTables& image, std::uint32_t n, std::uint32_t maxTopLine,
                   Transfer kind) {
    LineBuffer buffer;
    // The range tests come first, so a line past the end is never read.
    return n < st.LineCount && n <= maxTopLine && TransferTarget(ReadLine(st, n, buffer), image, kind).has_value();
}

} // namespace zorbix
