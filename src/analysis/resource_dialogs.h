#pragma once
// Dialog templates: the PE template and its extended form, and the 16-bit NE template. Positions
// and sizes are in dialog units, as the template gives them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/resource_text.h"
#include "base/byte_reader.h"
#include "base/control_kind.h"

namespace zorbix {

// The window class atoms that templates give for the predefined control classes.
namespace ControlAtoms {
inline constexpr std::uint16_t Button = 0x80;
inline constexpr std::uint16_t Edit = 0x81;
inline constexpr std::uint16_t Static = 0x82;
inline constexpr std::uint16_t ListBox = 0x83;
inline constexpr std::uint16_t ScrollBar = 0x84;
inline constexpr std::uint16_t ComboBox = 0x85;
} // namespace ControlAtoms

struct DialogControl {
    std::uint32_t Id = 0; // 16 bits but in the extended template, as the file gives it
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    std::uint32_t HelpId = 0;
    std::int16_t X = 0, Y = 0, Width = 0, Height = 0;
    ResourceId Class; // an atom of ControlAtoms, or a class name
    ResourceId Text;  // a number names a resource shown in the control, an icon's say
};

struct DialogTemplate {
    bool Extended = false;
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    std::uint32_t HelpId = 0;
    std::int16_t X = 0, Y = 0, Width = 0, Height = 0;
    ResourceId Menu;  // a name that is empty: no menu
    ResourceId Class; // a name that is empty: the dialog class
    std::u16string Caption;
    bool HasFont = false;
    std::uint16_t PointSize = 0;
    std::uint16_t Weight = 0; // extended templates only
    bool Italic = false;
    std::uint8_t CharSet = 0;
    std::u16string FontName;
    std::uint16_t ControlCount = 0; // as the template says; Controls holds those it has
    std::vector<DialogControl> Controls;
};

// Decodes the template in data, the extended form by its signature. False when the template
// ends before its last control; what was read before is kept.
bool DecodeDialog(const ByteReader& data, ResourceFormat format, DialogTemplate& out);

ControlKind KindOf(const DialogControl& control);
// "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"; empty for another number.
std::string_view PredefinedClassName(std::uint16_t atom);
// An id of -1, the id of controls no code asks for, in either width.
bool IsUnusedControlId(const DialogTemplate& dialog, const DialogControl& control);

} // namespace zorbix
