#pragma once
// The colours of a listing line: its four marks choose one colour for the characters inside its
// span and one for those outside.
#include <cstdint>

namespace zorbix {

struct Rgb {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Blue{0, 0, 255};
inline constexpr Rgb Navy{0, 0, 128};
inline constexpr Rgb Green{0, 128, 0};

struct ColourPair {
    Rgb Inside, Outside;
    friend bool operator==(const ColourPair&, const ColourPair&) = default;
};

// marks: the top four bits of a line's index word as a number from 0 to 15.
constexpr ColourPair MarkColours(unsigned marks) {
    switch (marks) {
    case 1:
        return {Red, Black}; // found
    case 2:
        return {Blue, Black}; // import reference
    case 3:
        return {Red, Blue}; // import reference and found
    case 4:
        return {Navy, Black}; // export
    case 5:
        return {Red, Navy}; // export and found
    case 8:
        return {Green, Black}; // string reference
    case 9:
        return {Red, Green}; // string reference and found
    default:
        return {Black, Black};
    }
}

} // namespace zorbix
