#pragma once
#include <cstdint>
#include <string_view>

namespace zorbix {

// The conversion of hexadecimal addresses and offsets typed by the user (listing lines' address
// fields have a parser of their own, listing/code_address.h). Takes at most 8 characters; a
// character that is no hex digit sets parseError and counts with its own character code as its
// digit value.
std::uint32_t HexTextToNumber(std::string_view text, bool& parseError);

// The same for the 16-digit addresses of 64-bit listings: at most 16 characters, truncated to
// 64 bits.
std::uint64_t HexTextToNumber64(std::string_view text, bool& parseError);

// A decimal number typed by the user: leading blanks skipped, then digits up to the first other
// character; 0 without any, UINT32_MAX for a greater number.
std::uint32_t DecimalTextToNumber(std::string_view text);

} // namespace zorbix
