#pragma once
// The commands of the File menu: open a file or a project, save the listing, exit, and the
// question before the program closes.
#include <optional>
#include <string>
#include <vector>

#include "app/raw_start.h"
#include "commands/command_context.h"

namespace zorbix {

// The file types of the open dialog, in the order of the filter index.
const std::vector<FileFilter>& OpenFileFilters();

void OpenFileCommand(CommandContext& c);
void OpenProjectCommand(CommandContext& c);
// The file named on the command line, opened as if chosen in the open dialog (its settings are
// left as they are); a name ending in ".opj" is opened as a project. A raw binary starts as given,
// else as the raw-binary dialog asks.
void OpenStartFile(CommandContext& c, const std::string& path,
                   const std::optional<RawStartArguments>& given = std::nullopt);
void SaveTextCommand(CommandContext& c);
// Save needs a listing on screen and its working file.
bool SaveTextEnabled(const DisassemblyState& s);
void ExitCommand(CommandContext& c);

// Asked before the program closes: false when the user keeps an unsaved listing.
bool CanCloseProgram(CommandContext& c);

} // namespace zorbix
