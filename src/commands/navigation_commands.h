#pragma once
// The Goto menu: code start, entry point, page, code location, and following the jump or call
// on the top line with the ways back.
#include "app/state.h"
#include "commands/command_context.h"
#include "view/navigation.h"

namespace zorbix {

inline NavigationRecords NavigationOf(DisassemblyState& s) {
    return {s.View, s.Navigation, s.Listing, s.Image, s.Walk};
}

// A listing is shown and its working file is open.
bool ListingAndWorkingFile(const DisassemblyState& s);
bool ListingShownEnabled(const DisassemblyState& s);
bool EntryPointEnabled(const DisassemblyState& s);
bool JumpEnabled(const DisassemblyState& s);
bool ReturnFromJumpEnabled(const DisassemblyState& s);
bool CallEnabled(const DisassemblyState& s);
bool ReturnFromCallsEnabled(const DisassemblyState& s);

void GotoCodeStartCommand(CommandContext& c);
void GotoEntryPointCommand(CommandContext& c);
void GotoPageCommand(CommandContext& c);
// The 32-bit or 16-bit dialog, asked again after each bad entry with the values it first showed.
void GotoCodeLocationCommand(CommandContext& c);
void ExecuteJumpCommand(CommandContext& c);
void ReturnFromJumpCommand(CommandContext& c);
// Saves the top line for Return From Calls once the call's target is shown.
void ExecuteCallCommand(CommandContext& c);
void ReturnFromCallsCommand(CommandContext& c);

} // namespace zorbix
