#pragma once
// The Help menu: Contents (2001), help on help (2002), Context Help (2010) and About (2009); the
// help topics the help window shows.
#include <string>
#include <string_view>

#include "commands/command_context.h"

namespace zorbix {

void HelpContentsCommand(CommandContext& c);
void HelpOnHelpCommand(CommandContext& c);
void ContextHelpCommand(CommandContext& c);
void AboutCommand(CommandContext& c);

// Where the help file is looked for: the directory the program started in, then the program's.
void StartHelp(HelpState& help, const std::string& startDir, const std::string& programDir);
// Opens the help window at the topic with this key, or at the contents when there is none.
void ShowHelpTopic(CommandContext& c, std::string_view key);
// The whole page of a topic, for the help window (the file is read at the first request).
std::string HelpPageFor(HelpState& help, std::string_view key);
// The program ends: the help window goes with it.
void CloseHelpAtExit(CommandContext& c);

// The About box's texts from the program's version values; an empty name or version leaves
// "Version" alone, and empty texts stay empty.
AboutBoxData AboutBoxTexts(std::string_view productName, std::string_view version, std::string_view copyright,
                           std::string_view specialBuild);

} // namespace zorbix
