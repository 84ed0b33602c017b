#pragma once
// Accelerator tables: key, modifiers and command id of each entry.
#include <cstdint>
#include <vector>

#include "analysis/resource_text.h"
#include "base/byte_reader.h"

namespace zorbix {

namespace AcceleratorFlags {
inline constexpr std::uint8_t VirtualKey = 0x01;
inline constexpr std::uint8_t NoInvert = 0x02;
inline constexpr std::uint8_t Shift = 0x04;
inline constexpr std::uint8_t Control = 0x08;
inline constexpr std::uint8_t Alt = 0x10;
inline constexpr std::uint8_t Last = 0x80;
} // namespace AcceleratorFlags

struct Accelerator {
    std::uint8_t Flags = 0;
    std::uint16_t Key = 0; // a virtual key code with VirtualKey, else a character
    std::uint16_t Command = 0;
};

// The entries up to the one marked last: 8 bytes each in PE, 5 in NE. False when the data ends
// first; the entries before are kept.
bool DecodeAccelerators(const ByteReader& data, ResourceFormat format, std::vector<Accelerator>& out);

} // namespace zorbix
