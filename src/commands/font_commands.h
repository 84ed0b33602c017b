#pragma once
// The commands of the Font menu: Select Font and Save Default Font.
#include "commands/command_context.h"

namespace zorbix {

// The font dialog on the view font; the view font made anew and the page division measured again
// (after Cancel too, which rebuilds the same font).
void SelectFontCommand(CommandContext& c);
// Writes the view font to the settings file as the default of the next start.
void SaveDefaultFontCommand(CommandContext& c);

} // namespace zorbix
