#pragma once
// The Search menu and the three lists of the Display menu, with the events their modeless
// windows send back: a find request or closing from the Find dialog, a double-click or closing
// from a list. Searches a list or the toolbar asks for run on the next idle pass.
#include <cstddef>

#include "commands/command_context.h"

namespace zorbix {

bool FindTextEnabled(const DisassemblyState& s);
bool FindNextEnabled(const DisassemblyState& s);
bool ImportsEnabled(const DisassemblyState& s);
bool ExportsEnabled(const DisassemblyState& s);
bool StringReferencesEnabled(const DisassemblyState& s);
bool ResourcesEnabled(const DisassemblyState& s);

// Opens the Find dialog, searching down; nothing while it is open.
void FindTextCommand(CommandContext& c);
void FindNextCommand(CommandContext& c);
// The toolbar's find next: the search waits for the idle pass.
void FindNextButtonCommand(CommandContext& c);
void FindNextButtonIdle(CommandContext& c);

// The Find dialog's find next (closing false) or its closing, with its data as the user left it.
void FindDialogMessage(CommandContext& c, const FindDialogData& data, bool closing);

// Each opens its list window; nothing while it is open.
void ImportsCommand(CommandContext& c);
void ExportsCommand(CommandContext& c);
void StringReferencesCommand(CommandContext& c);
void ResourcesCommand(CommandContext& c);
// The search a double-click in the list asked for.
void ImportsIdle(CommandContext& c);
void ExportsIdle(CommandContext& c);
void StringReferencesIdle(CommandContext& c);
void ResourcesIdle(CommandContext& c);

void ListDoubleClicked(CommandContext& c, ListWindow kind, std::size_t row);
void ListClosed(CommandContext& c, ListWindow kind);

// Closers for the Find dialog and the lists, so a new load closes them.
void AddSearchWindowClosers(CommandContext& c);

} // namespace zorbix
