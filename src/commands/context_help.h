#pragma once
// Context help mode: Shift+F1, the Context Help command or F1 on a highlighted menu item turn it
// on; the next command, from a menu, a toolbar button or a key, then opens its help topic instead
// of running. Escape ends it (and goes no further); a right click ends it and goes on as usual.
#include "commands/command_context.h"
#include "commands/command_ids.h"

namespace zorbix {

// Keys and buttons the shell hands over before it handles them itself.
enum class HelpInput { ShiftF1, F1, Escape, RightButton };

void EnterContextHelp(CommandContext& c);
// True when the input was consumed and the shell must not handle it further.
bool HandleHelpInput(CommandContext& c, HelpInput input);
// Asked before a command runs: in context help mode the command's topic opens instead, the mode
// ends, and the answer is true (the command must not run).
bool TakeCommandForHelp(CommandContext& c, CommandId id);
// F1 on a highlighted menu item: the item's topic, whatever the mode.
void HelpOnMenuItem(CommandContext& c, CommandId id);

} // namespace zorbix
