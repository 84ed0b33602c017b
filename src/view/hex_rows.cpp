/*
 * Turns a run of bytes into text rows of address, eight hex pairs and eight characters, rebuilding
 * the caller's row strings in place.
 */
#include "view/hex_rows.h"

#include <string_view>

#include "decoder/text.h"

namespace zorbix {

char HexRowCharacter(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7D ? static_cast<char>(byte) : '.'; }

void BuildHexRows(std::vector<std::string>& rows, std::span<const std::uint8_t> bytes, const CodeAddress& first,
                  HexRowStyle style) {
    // Integer division drops an incomplete last row: 20 bytes give 2 rows and the final 4 bytes
    // are not shown.
    const std::size_t count = bytes.size() / HexRowBytes;
    const bool code = style == HexRowStyle::Code;
    const std::string_view addressGap = code ? "    " : " ";
    const char* const characterGap = code ? "  " : " ";
    rows.resize(count);
    CodeAddress at = first;
    // The offset advances with the row index, so row 3 of a block at offset 0x1000 is labelled
    // 0x1018.
    for (std::size_t r = 0; r < count; ++r, at.Offset += HexRowBytes) {
        char address[AddressFieldWidth(ListingKind::Flat64)];
        const std::size_t length = PutAddressField(address, at);
        std::string& row = rows[r];
        row.assign(address, length);
        row.append(addressGap);
        const std::span<const std::uint8_t> eight = bytes.subspan(r * HexRowBytes, HexRowBytes);
        for (std::uint8_t b : eight) {
            row.append(HexPairs.Pairs[b], 2);
            row.push_back(' ');
        }
        row.append(characterGap);
        for (std::uint8_t b : eight)
            row.push_back(HexRowCharacter(b));
    }
}

} // namespace zorbix
