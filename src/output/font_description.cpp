#include "output/font_description.h"

#include <cmath>

#include "base/text_cut.h"

namespace zorbix {

namespace {

constexpr double PointsPerInch = 72;
constexpr std::int32_t DefaultHeight = 11;

double Dpi(std::uint32_t screenDpi) { return screenDpi ? screenDpi : 96; }

// The size of the characters in pixels, whichever sign the height has.
double CharacterPixels(std::int32_t height) {
    return height == 0 ? DefaultHeight : std::fabs(static_cast<double>(height));
}

} // namespace

FontDialogData FontDialogFor(const SettingsRecord& s, std::uint32_t screenDpi) {
    const LogFont& f = s.ViewLogFont;
    FontDialogData d;
    d.FaceName = f.FaceName;
    // Height 0 counts as 11 pixels, which at 96 dpi is 11 * 72 / 96 = 8.25 points.
    d.PointSize = CharacterPixels(f.Height) * PointsPerInch / Dpi(screenDpi);
    d.Weight = f.Weight;
    d.Italic = f.Italic != 0;
    d.Underline = f.Underline != 0;
    d.StrikeOut = f.StrikeOut != 0;
    d.StyleText = s.FontStyleText;
    d.UseStyleText = (s.FontDialogFlags & FontDialogUseStyle) != 0;
    d.FixedPitchOnly = (s.FontDialogFlags & FontDialogFixedPitchOnly) != 0;
    return d;
}

void ApplyFontDialog(SettingsRecord& s, const FontDialogData& d, std::uint32_t screenDpi) {
    LogFont& f = s.ViewLogFont;
    if (!d.FaceName.empty()) f.FaceName = CutText(d.FaceName, FontNameRoom);
    // As the font dialog gives it: negative, the characters' height in pixels.
    const double pixels = std::round(d.PointSize * Dpi(screenDpi) / PointsPerInch);
    // 10 points at 96 dpi are 13.33 pixels, stored as -13. A size outside the range keeps the old
    // height, and the upper bound keeps the cast within 32 bits.
    if (pixels >= 1 && pixels <= 1e6) f.Height = -static_cast<std::int32_t>(pixels);
    if (d.Weight > 0) f.Weight = d.Weight;
    f.Italic = d.Italic;
    f.Underline = d.Underline;
    f.StrikeOut = d.StrikeOut;
    s.FontStyleText = CutText(d.StyleText, FontNameRoom);
}

bool SaveDefaultFont(const SettingsRecord& s, Host& host) {
    IniFile ini;
    ini.Load(SettingsFilePath());
    StoreDefaultFont(s, ini);
    return SaveSettings(ini, host);
}

} // namespace zorbix
