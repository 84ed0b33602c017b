#include "gui/view_font.h"

#include <algorithm>
#include <climits>

namespace zorbix {

QFont ViewFont(const LogFont& d) {
    QFont font(QString::fromStdString(d.FaceName));
    // A negative height is the characters' own height in pixels, a positive one the cell's. The
    // magnitude in unsigned arithmetic: the most negative height has no positive int.
    const std::uint32_t magnitude =
        d.Height < 0 ? 0u - static_cast<std::uint32_t>(d.Height) : static_cast<std::uint32_t>(d.Height);
    const int height = magnitude != 0 ? static_cast<int>(std::min<std::uint32_t>(magnitude, INT_MAX)) : 11;
    font.setPixelSize(height);
    font.setWeight(static_cast<QFont::Weight>(d.Weight > 0 ? d.Weight : 400));
    font.setItalic(d.Italic != 0);
    font.setUnderline(d.Underline != 0);
    font.setStrikeOut(d.StrikeOut != 0);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Full hinting puts every glyph on whole pixels: a run's pitch is the character pitch.
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    return font;
}

} // namespace zorbix
