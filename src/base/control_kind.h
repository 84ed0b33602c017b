#pragma once
// What a dialog's control is, for its predefined class and, for buttons, its style: the decoded
// templates say it, the drawn dialog shows it.
#include <cstdint>

namespace zorbix {

enum class ControlKind : std::uint8_t {
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Edit,
    Static,
    ListBox,
    ComboBox,
    ScrollBar,
    Custom, // any other class
};

} // namespace zorbix
