#pragma once
// Display > Show Dialog: a dialog of the program chosen from a list and drawn as the program
// would lay it out, in a modeless window whose double-clicks search the code for the control's
// or the dialog's references as the Resources list does.
#include <cstddef>
#include <optional>

#include "commands/command_context.h"

namespace zorbix {

bool ShowDialogEnabled(const DisassemblyState& s);
void ShowDialogCommand(CommandContext& c);

// A double-click in the drawn dialog: on control (its index in the drawing), or beside every
// control, on the dialog. The search runs on the next idle pass; a control without an id has none.
void DrawnDialogDoubleClicked(CommandContext& c, std::optional<std::size_t> control);
void DrawnDialogClosed(CommandContext& c);

// The closer of the drawn dialog's window, for a load.
void AddDialogWindowCloser(CommandContext& c);

} // namespace zorbix
