/*
 * Copies text byte by byte, replacing control characters: 0x1B becomes \x1B.
 */
#include "base/terminal_text.h"

namespace zorbix {

std::string TerminalText(std::string_view text, bool keepLineBreaks) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, or the bytes of UTF-8 characters from 0x80 up could compare as negative and be
        // quoted.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte != 0x7F) || (c == '\n' && keepLineBreaks)) {
            out += c;
            continue;
        }
        out += "\\x";
        out += Digits[byte >> 4];
        out += Digits[byte & 0xF];
    }
    return out;
}

} // namespace zorbix
