#pragma once
// The one table of commands: menu texts, status bar hints, accelerator keys, handlers and
// enablers. The shell builds its menus, toolbar and shortcuts from it and sends every trigger
// through RunCommand.
#include <cstdint>
#include <functional>
#include <span>

#include "commands/command_context.h"
#include "commands/command_ids.h"

namespace zorbix {

using CommandHandler = void (*)(CommandContext&);
// A pure predicate: deferred work that some enablers carry is a function of its own.
using CommandEnabler = bool (*)(const DisassemblyState&);
// The deferred work of a command, run on every idle pass after the enablers: a search a list
// window asked for, Find Next from the toolbar, the refresh of an open hex display.
using CommandIdleWork = void (*)(CommandContext&);

struct Command {
    CommandId Id;
    // Menu text; "\t" or "\b" separates the key name shown at the right. Empty: no menu item.
    const char* MenuText;
    const char* Hint;       // status bar text while the item is under the pointer
    const char* Key;        // accelerator, in the key names of "F3", "Left"; empty: none
    CommandHandler Handler; // null until the command is built: its item stays disabled
    CommandEnabler Enabler;
    CommandIdleWork IdleWork = nullptr;
};

std::span<const Command> CommandTable();
const Command* FindCommand(CommandId id);

// Handler present and enabler true.
bool CommandEnabled(const DisassemblyState& s, CommandId id);
// Runs the command when it is enabled (in context help mode: opens its help topic instead);
// false (and nothing done) otherwise or while another command runs.
bool RunCommand(CommandContext& c, CommandId id);
// A request of a modeless window (Find Next, a double-click in a list), run as a command runs:
// never inside another, and it ends a status a command held. False (nothing done) while another
// runs.
bool RunRequest(CommandContext& c, const std::function<void(CommandContext&)>& request);
// The idle pass's deferred work of every command, each counted as a running command (so none
// starts inside another's nested loop); nothing while a command runs.
void RunIdleWork(CommandContext& c);

} // namespace zorbix
