/*
 * Keeps one flag, ContextHelpMode, that turns the next command into a request for its help topic.
 * EnterContextHelp sets it together with the help cursor, LeaveContextHelp clears both, and
 * TakeCommandForHelp uses it up in place of a command.
 */
#include "commands/context_help.h"

#include <string>

#include "commands/help_commands.h"

namespace zorbix {

namespace {

void LeaveContextHelp(CommandContext& c) {
    c.State.Help.ContextHelpMode = false;
    c.Ui.HelpCursor(false);
}

// The topic key is the command's number in decimal, so id 2009 asks for topic "2009".
void ShowCommandTopic(CommandContext& c, CommandId id) { ShowHelpTopic(c, std::to_string(static_cast<unsigned>(id))); }

} // namespace

void EnterContextHelp(CommandContext& c) {
    c.State.Help.ContextHelpMode = true;
    c.Ui.HelpCursor(true);
}

bool HandleHelpInput(CommandContext& c, HelpInput input) {
    switch (input) {
    case HelpInput::ShiftF1:
        EnterContextHelp(c);
        return true;
    case HelpInput::F1:
        HelpContentsCommand(c);
        return true;
    case HelpInput::Escape:
        if (!c.State.Help.ContextHelpMode) return false;
        LeaveContextHelp(c);
        return true;
    // Clears the mode even when it is off already.
    case HelpInput::RightButton:
        LeaveContextHelp(c);
        return false;
    }
    return false;
}

bool TakeCommandForHelp(CommandContext& c, CommandId id) {
    if (!c.State.Help.ContextHelpMode) return false;
    LeaveContextHelp(c);
    ShowCommandTopic(c, id);
    return true;
}

void HelpOnMenuItem(CommandContext& c, CommandId id) {
    LeaveContextHelp(c);
    ShowCommandTopic(c, id);
}

} // namespace zorbix
