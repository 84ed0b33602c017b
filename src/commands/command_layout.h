#pragma once
// Where the commands sit in the menu bar and on the toolbar.
#include <span>

#include "commands/command_ids.h"

namespace zorbix {

// A separator in a menu, a 6-pixel spacer on the toolbar.
inline constexpr CommandId Separator = static_cast<CommandId>(0);

struct MenuLayout {
    const char* Title;
    std::span<const CommandId> Items; // Separator between groups
};

std::span<const MenuLayout> MenuBarLayout();
// The 20 buttons left to right with their spacers; each shows the image of its command id.
std::span<const CommandId> ToolbarLayout();

} // namespace zorbix
