#pragma once
// The rows of the hex displays: per 8 bytes the address, the bytes in hexadecimal and the bytes
// as characters.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "listing/code_address.h"

namespace zorbix {

inline constexpr std::uint32_t HexRowBytes = 8;

// The character column: 0x20 to 0x7D as themselves, every other byte as ".".
char HexRowCharacter(std::uint8_t byte);

// The code display sets four blanks after the address and two before the characters; the data
// display one each.
enum class HexRowStyle { Code, Data };

// One row per 8 bytes of bytes (whole rows only) into rows, the row at byte i addressed by
// first + i in first's address field.
void BuildHexRows(std::vector<std::string>& rows, std::span<const std::uint8_t> bytes, const CodeAddress& first,
                  HexRowStyle style);

} // namespace zorbix
