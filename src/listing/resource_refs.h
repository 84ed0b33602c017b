#pragma once
// The labels of the code's resource references: what a constant id passed to a resource or
// control function names, "* Possible String Resource 101" and the like. The annotations begin
// with them, and the Resources list searches for them.
#include <cstdint>
#include <string>
#include <string_view>

namespace zorbix {

// What an id given to a function names.
enum class ResourceUse : std::uint8_t { String, Dialog, Control, Menu, Accelerators, Icon, Cursor, Bitmap };

std::string ResourceRefLabel(ResourceUse use, std::uint32_t id);
// The same for an id as the listing writes it, a number or a quoted name.
std::string ResourceRefLabel(ResourceUse use, std::string_view id);

} // namespace zorbix
