#include "commands/command_table.h"

#include "commands/context_help.h"
#include "commands/dialog_commands.h"
#include "commands/file_commands.h"
#include "commands/font_commands.h"
#include "commands/help_commands.h"
#include "commands/hex_commands.h"
#include "commands/navigation_commands.h"
#include "commands/print_commands.h"
#include "commands/search_commands.h"
#include "view/status_text.h"

namespace zorbix {

namespace {

// For commands that need no loaded file, such as opening one, help and exit.
bool Always(const DisassemblyState&) { return true; }
// For the font commands, which need a listing on display and nothing more.
bool Shown(const DisassemblyState& s) { return s.View.ListingShown; }

using enum CommandId;

// Row for row the commands of menu 200, the toolbar-only find next and the project open.
const Command Table[] = {
    {Open, "&Open File to Disassemble..", "Opens the File to Disassemble", "", OpenFileCommand, Always},
    {SaveText, "&Save Disassembly to Text File", "Saves Disassembler Text Listing to an ASCII File", "",
     SaveTextCommand, SaveTextEnabled},
    {Exit, "E&xit\tAlt+F4", "Quits Program", "", ExitCommand, Always},
    {FindText, "&Find Text", "Finds and Marks the Specified Text", "", FindTextCommand, FindTextEnabled},
    {FindNext, "Find &Next\bF3", "Repeat the Last Find Operation", "F3", FindNextCommand, FindNextEnabled},
    {FindNextButton, "", "Finds the Next Match", "", FindNextButtonCommand, FindNextEnabled, FindNextButtonIdle},
    {GotoCodeStart, "Goto &Code Start\bF7", "Sets Listing to the Start of the Code Listing", "F7", GotoCodeStartCommand,
     ListingAndWorkingFile},
    {GotoEntryPoint, "Goto &Program Entry Point\bF8", "Sets Listing to the Program Entry Point Code", "F8",
     GotoEntryPointCommand, EntryPointEnabled},
    {GotoPage, "Goto Pa&ge\bF9", "Sets Disassembler Text to Top of Specified Page", "F9", GotoPageCommand,
     ListingShownEnabled},
    {GotoCodeLocation, "Goto Code &Location\bF10", "Sets Disassembler Text to Specified Code Offset", "F10",
     GotoCodeLocationCommand, ListingShownEnabled},
    {Imports, "&Imports", "List and Search for Imported Modules and Functions", "", ImportsCommand, ImportsEnabled,
     ImportsIdle},
    {Exports, "&Exports", "Lists and Search for Exported Functions", "", ExportsCommand, ExportsEnabled, ExportsIdle},
    {StringReferences, "&String Data References", "List and Search for String Data References in Disassembly", "",
     StringReferencesCommand, StringReferencesEnabled, StringReferencesIdle},
    {Resources, "Reso&urces", "List and Search for Strings, Dialogs, Controls and Menus Used in the Code", "",
     ResourcesCommand, ResourcesEnabled, ResourcesIdle},
    {ShowDialog, "Show &Dialog...", "Draws a Dialog of the Program as the Program Would Show It", "", ShowDialogCommand,
     ShowDialogEnabled},
    {ExecuteJump, "Execute &Jump", "Executes generic jump displayed at top of screen. ** HotKey = Right Arrow", "Right",
     ExecuteJumpCommand, JumpEnabled},
    {ReturnFromJump, "Return From Last Jmp", "Returns from last executed jump. ** HotKey = Left Arrow", "Left",
     ReturnFromJumpCommand, ReturnFromJumpEnabled},
    {ExecuteCall, "Execute &Call", "Executes call instruction displayed at top of screen.", "", ExecuteCallCommand,
     CallEnabled},
    {ReturnFromCall, "&Return From Calls (Stacked)", "Returns to most recently executed call.", "",
     ReturnFromCallsCommand, ReturnFromCallsEnabled},
    {HexData, "&Hex Display of Data Object/Segments", "Hex Display of Data Object/Segments.", "", HexDataCommand,
     HexDataEnabled, HexDataIdleWork},
    {HexCode, "&Hex Display of Code Data", "Hex Listing of Code if Code Location is on top line.", "", HexCodeCommand,
     HexCodeEnabled, HexCodeIdleWork},
    {PrintPreview, "Print Pre&view", "Displays Preview of Printout", "", PrintPreviewCommand, PrinterReady},
    {Print, "&Print...", "Prints All or Selected Pages of Disassebler Listing", "", PrintCommand, PrinterReady},
    {PrintSetup, "P&rint Setup...", "Setups Printer Characteristics", "", PrintSetupCommand, PrinterReady},
    {SelectFont, "&Select Font", "", "", SelectFontCommand, Shown},
    {SaveDefaultFont, "&Save Default Font", "", "", SaveDefaultFontCommand, Shown},
    {HelpContents, "&Contents", "Help Table of Contents", "", HelpContentsCommand, Always},
    {HelpOnHelp, "", "Help on Using Online Help", "", HelpOnHelpCommand, Always},
    {ContextHelp, "Context &Help", "Context Help for Toolbar/Menu: Cancel-> ESC or Right Click", "", ContextHelpCommand,
     Always},
    {About, "&About...", "About the Orlenix Application", "", AboutCommand, Always},
    // No item of menu 200 sends it; without one a saved project could never be reopened.
    {OpenProject, "Open &Project File...", "", "", OpenProjectCommand, Always},
};

} // namespace

std::span<const Command> CommandTable() { return Table; }

// Searches from the top, so ids must be unique: a second row with the same id would never be
// found. The pointer leads into the static table and stays valid. An id without a row, such as
// Separator, gives null.
const Command* FindCommand(CommandId id) {
    for (const Command& c : Table)
        if (c.Id == id) return &c;
    return nullptr;
}

// An unknown id or a row lacking a handler or an enabling test counts as disabled, so callers may
// pass an id without checking it first.
bool CommandEnabled(const DisassemblyState& s, CommandId id) {
    const Command* c = FindCommand(id);
    return c && c->Handler && c->Enabler && c->Enabler(s);
}

bool RunCommand(CommandContext& c, CommandId id) {
    if (c.Busy || !CommandEnabled(c.State, id)) return false;
    ReleaseStatus(c.State.View);
    c.Busy = true;
    if (!TakeCommandForHelp(c, id)) FindCommand(id)->Handler(c);
    c.Busy = false;
    return true;
}

bool RunRequest(CommandContext& c, const std::function<void(CommandContext&)>& request) {
    if (c.Busy) return false;
    ReleaseStatus(c.State.View);
    c.Busy = true;
    request(c);
    c.Busy = false;
    return true;
}

// Gives each row that has idle work one turn, in table order. The enabling test is not consulted,
// so these functions are also called while their command is disabled.
void RunIdleWork(CommandContext& c) {
    for (const Command& command : Table) {
        // Called while a command is running, this skips every row.
        if (c.Busy || !command.IdleWork) continue;
        // Set for each piece of work separately, so that a command sent from inside it is refused
        // by RunCommand.
        c.Busy = true;
        command.IdleWork(c);
        c.Busy = false;
    }
}

void CloseModelessWindows(CommandContext& c) {
    for (const auto& close : c.ModelessClosers)
        close();
}

} // namespace zorbix
