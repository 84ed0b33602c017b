#include "analysis/resource_dialogs.h"

#include <algorithm>
#include <array>

namespace zorbix {

namespace {

constexpr std::uint32_t SetFontStyle = 0x40; // DS_SETFONT, also part of DS_SHELLFONT
constexpr std::uint16_t ExtendedSignature = 0xFFFF;

// Fixed parts, before the name-or-number fields.
constexpr std::uint64_t PeHeaderSize = 18, PeExtendedHeaderSize = 26, NeHeaderSize = 13;
constexpr std::uint64_t PeControlSize = 18, PeExtendedControlSize = 24, NeControlSize = 14;

std::int16_t S16(const ByteReader& r, std::uint64_t at) { return static_cast<std::int16_t>(r.U16Or(at)); }

void ReadRectangle(const ByteReader& r, std::uint64_t at, std::int16_t& x, std::int16_t& y, std::int16_t& width,
                   std::int16_t& height) {
    x = S16(r, at);
    y = S16(r, at + 2);
    width = S16(r, at + 4);
    height = S16(r, at + 6);
}

std::uint64_t AlignFour(std::uint64_t at) { return (at + 3) & ~std::uint64_t{3}; }

// The PE forms: items start on four-byte boundaries; the extended one has help ids, 32-bit
// control ids and a font weight, italic flag and character set.
bool DecodePeDialog(const ByteReader& r, DialogTemplate& d) {
    d.Extended = r.U16Or(0) == 1 && r.U16Or(2) == ExtendedSignature;
    std::uint64_t at;
    if (d.Extended) {
        if (!r.Has(0, PeExtendedHeaderSize)) return false;
        d.HelpId = r.U32Or(4);
        d.ExStyle = r.U32Or(8);
        d.Style = r.U32Or(12);
        d.ControlCount = r.U16Or(16);
        ReadRectangle(r, 18, d.X, d.Y, d.Width, d.Height);
        at = PeExtendedHeaderSize;
    } else {
        if (!r.Has(0, PeHeaderSize)) return false;
        d.Style = r.U32Or(0);
        d.ExStyle = r.U32Or(4);
        d.ControlCount = r.U16Or(8);
        ReadRectangle(r, 10, d.X, d.Y, d.Width, d.Height);
        at = PeHeaderSize;
    }
    if (!ReadNameOrNumber(r, ResourceFormat::Pe, at, d.Menu) || !ReadNameOrNumber(r, ResourceFormat::Pe, at, d.Class) ||
        !ReadWideText(r, at, d.Caption))
        return false;
    if (d.Style & SetFontStyle) {
        d.HasFont = true;
        d.PointSize = r.U16Or(at);
        at += 2;
        if (d.Extended) {
            std::uint8_t italic = 0;
            d.Weight = r.U16Or(at);
            r.U8(at + 2, italic);
            r.U8(at + 3, d.CharSet);
            d.Italic = italic != 0;
            at += 4;
        }
        if (!ReadWideText(r, at, d.FontName)) return false;
    }
    const std::uint64_t fixed = d.Extended ? PeExtendedControlSize : PeControlSize;
    d.Controls.reserve(std::min<std::uint64_t>(d.ControlCount, r.Size / fixed));
    for (std::uint16_t i = 0; i < d.ControlCount; ++i) {
        at = AlignFour(at);
        if (!r.Has(at, fixed)) return false;
        DialogControl c;
        if (d.Extended) {
            c.HelpId = r.U32Or(at);
            c.ExStyle = r.U32Or(at + 4);
            c.Style = r.U32Or(at + 8);
            ReadRectangle(r, at + 12, c.X, c.Y, c.Width, c.Height);
            c.Id = r.U32Or(at + 20);
        } else {
            c.Style = r.U32Or(at);
            c.ExStyle = r.U32Or(at + 4);
            ReadRectangle(r, at + 8, c.X, c.Y, c.Width, c.Height);
            c.Id = r.U16Or(at + 16);
        }
        at += fixed;
        const bool named =
            ReadNameOrNumber(r, ResourceFormat::Pe, at, c.Class) && ReadNameOrNumber(r, ResourceFormat::Pe, at, c.Text);
        std::uint16_t extra;
        const bool whole = named && r.U16(at, extra);
        d.Controls.push_back(std::move(c));
        if (!whole) return false;
        at += 2 + std::uint64_t{extra};
    }
    return true;
}

// The 16-bit form: a byte of control count, no extended styles, ANSI texts, and a class that is
// one byte for a predefined class (its high bit set) or a name.
bool DecodeNeDialog(const ByteReader& r, DialogTemplate& d) {
    if (!r.Has(0, NeHeaderSize)) return false;
    d.Style = r.U32Or(0);
    d.ControlCount = r.Data[4];
    ReadRectangle(r, 5, d.X, d.Y, d.Width, d.Height);
    std::uint64_t at = NeHeaderSize;
    d.Class.HasName = true;
    if (!ReadNameOrNumber(r, ResourceFormat::Ne, at, d.Menu) || !ReadAnsiText(r, at, d.Class.Name) ||
        !ReadAnsiText(r, at, d.Caption))
        return false;
    if (d.Style & SetFontStyle) {
        d.HasFont = true;
        d.PointSize = r.U16Or(at);
        at += 2;
        if (!ReadAnsiText(r, at, d.FontName)) return false;
    }
    d.Controls.reserve(std::min<std::uint64_t>(d.ControlCount, r.Size / NeControlSize));
    for (std::uint16_t i = 0; i < d.ControlCount; ++i) {
        if (!r.Has(at, NeControlSize + 1)) return false;
        DialogControl c;
        ReadRectangle(r, at, c.X, c.Y, c.Width, c.Height);
        c.Id = r.U16Or(at + 8);
        c.Style = r.U32Or(at + 10);
        at += NeControlSize;
        bool read = true;
        if (r.Data[at] & 0x80) {
            c.Class = NumberedId(r.Data[at]);
            at += 1;
        } else {
            c.Class.HasName = true;
            read = ReadAnsiText(r, at, c.Class.Name);
        }
        read = read && ReadNameOrNumber(r, ResourceFormat::Ne, at, c.Text);
        std::uint8_t extra;
        const bool whole = read && r.U8(at, extra);
        d.Controls.push_back(std::move(c));
        if (!whole) return false;
        at += 1 + std::uint64_t{extra};
    }
    return true;
}

// Class names that stand for the predefined classes, as templates may give them by name.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 6> PredefinedClasses = {{
    {ControlAtoms::Button, "Button"},
    {ControlAtoms::Edit, "Edit"},
    {ControlAtoms::Static, "Static"},
    {ControlAtoms::ListBox, "ListBox"},
    {ControlAtoms::ScrollBar, "ScrollBar"},
    {ControlAtoms::ComboBox, "ComboBox"},
}};

bool SameClassName(const std::u16string& name, std::string_view predefined) {
    if (name.size() != predefined.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t a = name[i] >= u'a' && name[i] <= u'z' ? name[i] - 32 : name[i];
        const char b = predefined[i] >= 'a' && predefined[i] <= 'z' ? predefined[i] - 32 : predefined[i];
        if (a != static_cast<char16_t>(b)) return false;
    }
    return true;
}

// The atom of a control's class, also when it is given by a name; 0 for another class.
std::uint16_t ClassAtom(const ResourceId& cls) {
    if (!cls.HasName) return cls.Number;
    for (const auto& [atom, name] : PredefinedClasses)
        if (SameClassName(cls.Name, name)) return atom;
    return 0;
}

ControlKind ButtonKind(std::uint32_t style) {
    switch (style & 0x0F) {
    case 0x2: // check boxes: plain, automatic, three-state, automatic three-state
    case 0x3:
    case 0x5:
    case 0x6:
        return ControlKind::CheckBox;
    case 0x4: // radio buttons: plain, automatic
    case 0x9:
        return ControlKind::RadioButton;
    case 0x7:
        return ControlKind::GroupBox;
    default:
        return ControlKind::PushButton;
    }
}

} // namespace

bool DecodeDialog(const ByteReader& data, ResourceFormat format, DialogTemplate& out) {
    out = {};
    return format == ResourceFormat::Pe ? DecodePeDialog(data, out) : DecodeNeDialog(data, out);
}

ControlKind KindOf(const DialogControl& control) {
    switch (ClassAtom(control.Class)) {
    case ControlAtoms::Button:
        return ButtonKind(control.Style);
    case ControlAtoms::Edit:
        return ControlKind::Edit;
    case ControlAtoms::Static:
        return ControlKind::Static;
    case ControlAtoms::ListBox:
        return ControlKind::ListBox;
    case ControlAtoms::ScrollBar:
        return ControlKind::ScrollBar;
    case ControlAtoms::ComboBox:
        return ControlKind::ComboBox;
    default:
        return ControlKind::Custom;
    }
}

std::string_view PredefinedClassName(std::uint16_t atom) {
    for (const auto& [a, name] : PredefinedClasses)
        if (a == atom) return name;
    return {};
}

bool IsUnusedControlId(const DialogTemplate& dialog, const DialogControl& control) {
    return control.Id == (dialog.Extended ? 0xFFFFFFFFu : 0xFFFFu);
}

} // namespace zorbix
