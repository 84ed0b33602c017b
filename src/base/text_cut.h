#pragma once
// Texts cut to a field's room in bytes.
#include <cstddef>
#include <string_view>

namespace zorbix {

// The first maxBytes bytes of text, fewer where the cut would split a UTF-8 character.
inline std::string_view CutText(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t n = maxBytes;
    // A character is at most 4 bytes: at most 3 continuation bytes to step back over.
    while (n > 0 && n + 3 > maxBytes && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

} // namespace zorbix
