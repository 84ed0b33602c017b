#include "base/hex_text.h"

#include <algorithm>

namespace zorbix {

std::uint64_t HexTextToNumber64(std::string_view text, bool& parseError) {
    parseError = false;
    if (text.size() > 16) text = text.substr(0, 16);
    std::uint64_t value = 0;
    for (char c : text) {
        std::uint64_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        } else {
            // Not a hex digit: flagged, and it still counts with its character code.
            parseError = true;
            digit = static_cast<unsigned char>(c);
        }
        value = value * 16u + digit; // Horner's rule gives the same weights, truncated to 64 bits
    }
    return value;
}

std::uint32_t HexTextToNumber(std::string_view text, bool& parseError) {
    // Truncating the sum at the end gives what truncating every step to 32 bits gives.
    return static_cast<std::uint32_t>(HexTextToNumber64(text.substr(0, 8), parseError));
}

std::uint32_t DecimalTextToNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text[i] - '0'), UINT32_MAX);
    return static_cast<std::uint32_t>(value);
}

} // namespace zorbix
