#include "base/hex_text.h"

namespace zorbix {

std::uint32_t HexTextToNumber(std::string_view text, bool& parseError) {
    parseError = false;
    if (text.size() > 8) text = text.substr(0, 8);
    std::uint32_t value = 0;
    for (char c : text) {
        std::uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else {
            // Not a hex digit: flagged, and it still counts with its character code.
            parseError = true;
            digit = static_cast<unsigned char>(c);
        }
        value = value * 16u + digit; // Horner's rule gives the same weights, truncated to 32 bits
    }
    return value;
}

} // namespace zorbix
