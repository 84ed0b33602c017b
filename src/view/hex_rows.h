#pragma once
// The rows of the hex displays: per 8 bytes the address, the bytes in hexadecimal and the bytes
// as characters.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zorbix {

inline constexpr std::uint32_t HexRowBytes = 8;

// The character column: 0x20 to 0x7D as themselves, every other byte as ".".
char HexRowCharacter(std::uint8_t byte);

// The code display sets four blanks after the address and two before the characters; the data
// display one each.
enum class HexRowStyle { Code, Data };

// One row per 8 bytes of bytes (whole rows only) into rows, the row at byte i addressed by
// first + i: ":%08X" without a segment (":%016llX" with digits 16, for 64-bit listings),
// ":%04lu.%04X" with the segment number.
void BuildHexRows(std::vector<std::string>& rows, std::span<const std::uint8_t> bytes,
                  std::optional<std::uint32_t> segment, std::uint64_t first, HexRowStyle style,
                  std::uint32_t digits = 8);

} // namespace zorbix
