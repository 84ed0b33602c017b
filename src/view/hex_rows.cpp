#include "view/hex_rows.h"

#include <cstdio>

#include "decoder/text.h"

namespace zorbix {

char HexRowCharacter(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7D ? static_cast<char>(byte) : '.'; }

void BuildHexRows(std::vector<std::string>& rows, std::span<const std::uint8_t> bytes,
                  std::optional<std::uint32_t> segment, std::uint64_t first, HexRowStyle style, std::uint32_t digits) {
    const std::size_t count = bytes.size() / HexRowBytes;
    const bool code = style == HexRowStyle::Code;
    const char* const addressGap = code ? "    " : " ";
    const char* const characterGap = code ? "  " : " ";
    rows.resize(count);
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint64_t at = first + r * HexRowBytes;
        char address[32];
        const int length =
            segment ? std::snprintf(address, sizeof address, ":%04lu.%04X%s", static_cast<unsigned long>(*segment),
                                    static_cast<unsigned>(at), addressGap)
            : digits == 16
                ? std::snprintf(address, sizeof address, ":%016llX%s", static_cast<unsigned long long>(at), addressGap)
                : std::snprintf(address, sizeof address, ":%08X%s", static_cast<unsigned>(at), addressGap);
        std::string& row = rows[r];
        row.assign(address, static_cast<std::size_t>(length));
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
