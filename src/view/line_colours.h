#pragma once
// The colours of a listing line: its marks (found, and its kind) choose one colour for the
// characters inside its span and one for those outside.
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
// The added annotations: dark enough on white, and apart from the others and from each other.
inline constexpr Rgb Purple{128, 0, 128}; // cross-references
inline constexpr Rgb Teal{0, 128, 128};   // banners

struct ColourPair {
    Rgb Inside, Outside;
    friend bool operator==(const ColourPair&, const ColourPair&) = default;
};

// The colour of a line's kind: the kind bits of its marks (LineKindMask) as a number from 0 to 7.
constexpr Rgb KindColour(unsigned kind) {
    switch (kind) {
    case 1:
        return Blue; // import reference
    case 2:
        return Navy; // export
    case 4:
        return Green; // string reference
    case 6:
        return Purple; // cross-reference
    case 7:
        return Teal; // banner
    default:
        return Black;
    }
}

// marks: the top four bits of a line's index word as a number from 0 to 15: the found mark in
// the lowest bit, the kind above it. A found span is red, the rest of the line keeps its kind's
// colour; a line without a found span has its kind's colour throughout (its span covers it).
constexpr ColourPair MarkColours(unsigned marks) {
    const Rgb kind = KindColour(marks >> 1);
    return (marks & 1) != 0 ? ColourPair{Red, kind} : ColourPair{kind, Black};
}

} // namespace zorbix
