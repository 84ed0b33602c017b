#pragma once
// The labels of the code's resource references: what a constant id passed to a resource or
// control function names, "* Possible String Resource 101" and the like. The annotations begin
// with them, and the Resources list searches for them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/resources.h"

namespace zorbix {

// What an id given to a function names.
enum class ResourceUse : std::uint8_t { String, Dialog, Control, Menu, Accelerators, Icon, Cursor, Bitmap };

std::string ResourceRefLabel(ResourceUse use, std::uint32_t id);
// The same for an id as the listing writes it, a number or a quoted name.
std::string ResourceRefLabel(ResourceUse use, std::string_view id);

// An annotation of a use: its label, the text the resource shows (a string, a dialog's caption, a
// control's text), and for a control whose id more than one dialog holds, those dialogs.
struct ResourceRefNote {
    std::string Label;
    std::optional<std::u16string> Text;
    std::string Dialogs; // "Dialogs 100, 101"
};

// None when the program has no resource of that use and id: an id of the system's own icons,
// cursors and bitmaps, or of another module's resources, names nothing here.
std::optional<ResourceRefNote> DescribeResourceRef(const ResourceSet& set, ResourceUse use, std::uint32_t id);

} // namespace zorbix
