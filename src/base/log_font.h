#pragma once
// The listing font's description, field for field as the settings file and the font dialog keep
// it. Drawing code turns it into a font of its own.
#include <cstdint>
#include <string>

namespace zorbix {

struct LogFont {
    std::int32_t Height = -11; // negative: the characters' height; positive: the cell's
    std::int32_t Width = 0;
    std::int32_t Escapement = 0;
    std::int32_t Orientation = 0;
    std::int32_t Weight = 400;
    std::uint8_t Italic = 0;
    std::uint8_t Underline = 0;
    std::uint8_t StrikeOut = 0;
    std::uint8_t CharSet = 0;
    std::uint8_t OutPrecision = 3;
    std::uint8_t ClipPrecision = 2;
    std::uint8_t Quality = 1;
    std::uint8_t PitchAndFamily = 49;
    std::string FaceName = "Courier New"; // at most 31 bytes
};

} // namespace zorbix
