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

// The keys a user of today's desktop programs expects, beside the table's own: each is a second
// shortcut of its command and shows beside a menu item that names no key of its own. ShownOnly
// keys (F1, Shift+F1) run through the help's own key handling and only show.
struct DesktopKey {
    CommandId Id;
    const char* Key;
    bool ShownOnly = false;
};
std::span<const DesktopKey> DesktopKeys();
// The 20 buttons left to right with their spacers; each shows the image of its command id.
std::span<const CommandId> ToolbarLayout();

} // namespace zorbix
