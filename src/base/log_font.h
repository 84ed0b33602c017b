#pragma once
// The listing font's description, field for field as the settings file and the font dialog keep
// it. Drawing code turns it into a font of its own.
#include <cstdint>
#include <string>

namespace zorbix {

// The largest character height in pixels a font may have: the font dialog's largest size, 512
// points, at 96 dots per inch. A larger one from the settings would fill pages with a few black
// boxes.
inline constexpr std::int32_t MaxFontPixelHeight = 683;
// The heaviest weight a font has.
inline constexpr std::int32_t MaxFontWeight = 1000;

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
