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
    const char* Hint = "";            // status bar text while the menu's title is under the pointer
};

std::span<const MenuLayout> MenuBarLayout();
// The 20 buttons left to right with their spacers; each shows the image of its command id.
std::span<const CommandId> ToolbarLayout();

} // namespace zorbix
