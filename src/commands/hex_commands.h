#pragma once
// The hex display commands: Hex Display of Code Data (24363) and of Data Object/Segments
// (24364), their enablers and the refreshes of the idle pass, and what their windows forward.
#include "commands/command_context.h"
#include "view/hex_data_display.h"

namespace zorbix {

void HexCodeCommand(CommandContext& c);
void HexDataCommand(CommandContext& c);
// A listing is shown and its top line is a code line.
bool HexCodeEnabled(const DisassemblyState& s);
bool HexDataEnabled(const DisassemblyState& s);
// The code display follows the top line's address; the data display the page and segment its
// buttons asked for.
void HexCodeIdleWork(CommandContext& c);
void HexDataIdleWork(CommandContext& c);

void HexDataButtonPressed(CommandContext& c, HexButton button);
void HexCodeDoubleClicked(CommandContext& c);
// The window was closed by its button, Escape or its close box.
void HexWindowClosed(CommandContext& c, HexWindow which);
// The closer of both displays, so a new load closes them.
void AddHexDisplayClosers(CommandContext& c);

} // namespace zorbix
