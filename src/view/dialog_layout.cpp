/*
 * Turns a dialog template into a drawing in pixels and finds the control under a point of it.
 * LayOutDialog scales the frame and passes each control through Drawn, which adds what its kind
 * needs: a default mark, a direction, a picture or a substitute text. The controls keep the
 * template's order, so an index from ControlAt fits both the drawing and the template.
 */
#include "view/dialog_layout.h"

#include <algorithm>
#include <cstdint>

#include "listing/resource_header.h"

namespace zorbix {

namespace {

// Static styles that show a picture instead of a text.
constexpr std::uint32_t StaticTypeMask = 0x1F, StaticIcon = 0x03, StaticBitmap = 0x0E;
constexpr std::uint32_t ButtonTypeMask = 0x0F, DefaultPushButton = 0x01;
constexpr std::uint32_t EditMultiline = 0x0004;
constexpr std::uint32_t ScrollBarVertical = 0x0001;
constexpr int SystemIconPixels = 32;

// Widens char by char without decoding, so it suits ASCII text only.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

DrawnControl Drawn(const DialogTemplate& dialog, const DialogControl& c, DialogBaseUnits units) {
    DrawnControl d;
    d.Kind = KindOf(c);
    d.Id = c.Id;
    d.X = DialogUnitsToPixels(c.X, units.Width, 4);
    d.Y = DialogUnitsToPixels(c.Y, units.Height, 8);
    d.Width = DialogUnitsToPixels(c.Width, units.Width, 4);
    d.Height = DialogUnitsToPixels(c.Height, units.Height, 8);
    // Only the hint shows an unused id as -1; d.Id keeps the number from the template.
    const std::string id = IsUnusedControlId(dialog, c) ? "-1" : std::to_string(c.Id);
    d.Hint = "Control " + id + ": " + ResourceClassText(c.Class);
    if (c.Text.HasName) d.Text = c.Text.Name;
    switch (d.Kind) {
    case ControlKind::PushButton:
        // The button type is a number in the low four bits, not a set of flags, so it is compared
        // whole: style 0x50010001 gives 1, a default button.
        d.Default = (c.Style & ButtonTypeMask) == DefaultPushButton;
        break;
    case ControlKind::Edit:
        d.Multiline = (c.Style & EditMultiline) != 0;
        break;
    case ControlKind::ScrollBar:
        d.Vertical = (c.Style & ScrollBarVertical) != 0;
        break;
    case ControlKind::ComboBox:
        // With a character height of 16, a template height of 60 units becomes 120 pixels and is
        // cut to 24; a smaller height stays.
        d.Height = std::min(d.Height, units.Height + 8);
        break;
    case ControlKind::Static: {
        const std::uint32_t type = c.Style & StaticTypeMask;
        d.Picture = type == StaticIcon || type == StaticBitmap;
        // A picture named by number has no text of its own, so a label such as "Icon 5" stands in
        // for it.
        if (d.Picture && !c.Text.HasName)
            d.Text = Ascii((type == StaticIcon ? "Icon " : "Bitmap ") + std::to_string(c.Text.Number));
        // An icon's static takes the size of the system's icons when the template gives none.
        if (type == StaticIcon && c.Width == 0 && c.Height == 0) d.Width = d.Height = SystemIconPixels;
        break;
    }
    // The class name replaces any text set above, since a custom control's own look is unknown
    // here.
    case ControlKind::Custom:
        d.Text = c.Class.HasName ? c.Class.Name : Ascii(ResourceClassText(c.Class));
        break;
    default:
        break;
    }
    return d;
}

} // namespace

int DialogUnitsToPixels(int units, int base, int divisor) {
    // The product is taken in 64 bits so that it can't overflow an int. Division truncates toward
    // zero, so a negative product is negated, rounded and negated back: 7 units at base 6 over 4
    // are 10.5 and give 11, and -7 units give -11.
    const std::int64_t product = std::int64_t{units} * base;
    const std::int64_t half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : -((-product + half) / divisor));
}

// A font record with point size 0 counts as no font.
bool HasOwnFont(const DialogTemplate& dialog) { return dialog.HasFont && dialog.PointSize != 0; }

DialogFont TemplateFont(const DialogTemplate& dialog) {
    if (!HasOwnFont(dialog)) return DialogFont{u"System", 12, 700, false};
    // Weight counts only in an extended template and when it isn't 0; otherwise it is 400, the
    // normal weight.
    return DialogFont{dialog.FontName, dialog.PointSize, dialog.Extended && dialog.Weight != 0 ? dialog.Weight : 400,
                      dialog.Italic};
}

std::vector<std::string> DialogChoices(const ResourceSet& set) {
    std::vector<std::string> choices;
    // The choices follow set.Dialogs, so the position of a choice is the index LayOutDialog takes.
    // Captions are cut to 80 UTF-16 units before they are converted.
    for (const auto& d : set.Dialogs)
        choices.push_back("Dialog " + ResourceIdText(EntryOf(set, d.Entry).Name) + " \"" +
                          ResourceListingText(std::u16string_view(d.Value.Caption).substr(0, 80)) + "\"");
    return choices;
}

DialogDrawing LayOutDialog(const ResourceSet& set, std::size_t dialog, DialogBaseUnits units) {
    DialogDrawing drawing;
    // An index past the end gives an empty drawing without controls.
    if (dialog >= set.Dialogs.size()) return drawing;
    const DialogTemplate& t = set.Dialogs[dialog].Value;
    drawing.Caption = t.Caption;
    drawing.Title = "Dialog " + ResourceIdText(EntryOf(set, set.Dialogs[dialog].Entry).Name);
    drawing.Font = TemplateFont(t);
    drawing.Width = DialogUnitsToPixels(t.Width, units.Width, 4);
    drawing.Height = DialogUnitsToPixels(t.Height, units.Height, 8);
    for (const DialogControl& c : t.Controls)
        drawing.Controls.push_back(Drawn(t, c, units));
    return drawing;
}

std::optional<std::size_t> ControlAt(const DialogDrawing& drawing, int x, int y) {
    std::optional<std::size_t> group;
    for (std::size_t i = 0; i < drawing.Controls.size(); ++i) {
        const DrawnControl& c = drawing.Controls[i];
        // Right and bottom edges lie outside: a control at X 10 with width 20 covers 10 to 29, and
        // one of zero size is never hit.
        if (x < c.X || y < c.Y || x >= c.X + c.Width || y >= c.Y + c.Height) continue;
        if (c.Kind != ControlKind::GroupBox) return i;
        // The first group box hit is only remembered, as a later control inside it must still win.
        if (!group) group = i;
    }
    return group;
}

} // namespace zorbix
