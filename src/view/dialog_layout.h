#pragma once
// Show Dialog's layout: a dialog template's controls in pixels, as the window system lays them out
// from dialog units and the base units of the template's font, and which control a point is on.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/resources.h"
#include "base/host.h"

namespace zorbix {

// The base units of a dialog without a font of its own: those of the system font.
inline constexpr DialogBaseUnits SystemFontUnits{8, 16};

// units * base / divisor, rounded half away from zero as the window system's own division does:
// x and widths take the average width over 4, y and heights the character height over 8.
int DialogUnitsToPixels(int units, int base, int divisor);

// The template's font; a template without one has the system font's size.
DialogFont TemplateFont(const DialogTemplate& dialog);
// Whether the template names a font (else SystemFontUnits hold).
bool HasOwnFont(const DialogTemplate& dialog);

// One line per dialog, in the order of the file: its id and caption.
std::vector<std::string> DialogChoices(const ResourceSet& set);

// Dialog dialog of the set laid out with the base units of its font. A combo box shows its closed
// height (the template gives it with its list dropped down).
DialogDrawing LayOutDialog(const ResourceSet& set, std::size_t dialog, DialogBaseUnits units);

// The control under the point (client pixels): the first in the template's order, group boxes
// only where no other control is, as they let clicks through to what they frame.
std::optional<std::size_t> ControlAt(const DialogDrawing& drawing, int x, int y);

} // namespace zorbix
