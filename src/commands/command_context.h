#pragma once
// What a command handler reaches: the state, the user through the host, and the few actions of
// the shell that are no dialog.
#include <functional>
#include <vector>

#include "app/state.h"
#include "base/host.h"
#include "listing/walk_plan.h"

namespace zorbix {

struct CommandContext {
    DisassemblyState& State;
    Host& Ui;
    // Closes the main window, which asks CanCloseProgram first.
    std::function<void()> CloseMainWindow;
    // One closer per kind of modeless window (find dialog, lists, hex displays): each closes its
    // window, if open, and marks it closed. A new load runs them all.
    std::vector<std::function<void()>> ModelessClosers;
    // A command is running: the shell keeps its actions, idle pass and closing off meanwhile.
    bool Busy = false;
    // How loads walk flat code on the cores, as the program's environment gave it at its start.
    FlatWalkPlan WalkPlan;
};

void CloseModelessWindows(CommandContext& c);

} // namespace zorbix
