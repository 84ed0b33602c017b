/*
 * Runs the text search and the four list windows over the state kept in State.Navigation. Commands
 * open a window and raise its open flag, and the events that window sends back are ignored once
 * the flag is down. A search asked for by the toolbar or a list waits as a flag until the matching
 * Idle function clears it and starts the search, whereas the Find dialog's own request searches at
 * once. Closing a window also drops its waiting search.
 */
#include "commands/search_commands.h"

#include "commands/navigation_commands.h"
#include "view/reference_lists.h"
#include "view/resource_list.h"
#include "view/text_search.h"

namespace zorbix {

namespace {

// The entries are built anew at each opening, from the image, strings or resources as they are
// then.
void OpenList(CommandContext& c, ListWindow kind) {
    DisassemblyState& s = c.State;
    ReferenceList& list = s.Navigation.Lists.Of(kind);
    if (list.Open) return;
    list.Entries =
        kind == ListWindow::Resources ? ResourceListEntries(s.Resources) : ListEntries(kind, s.Image, s.Strings);
    c.Ui.ShowListWindow(ListWindowFor(kind, list.Entries));
    list.Open = true;
}

// A request that finds no listing shown is dropped, not kept for a later pass, because the flag is
// already down.
void RunPendingSearch(CommandContext& c, ListWindow kind) {
    ReferenceList& list = c.State.Navigation.Lists.Of(kind);
    if (!list.SearchPending) return;
    // Cleared first: the filter is the search's own, and nothing can start it twice.
    list.SearchPending = false;
    if (c.State.View.ListingShown) ReferenceSearch(NavigationOf(c.State), c.Ui, kind);
}

// ListClosed runs even for a list that is not open; it only resets fields, so running it twice
// does no harm.
void CloseList(CommandContext& c, ListWindow kind) {
    ReferenceList& list = c.State.Navigation.Lists.Of(kind);
    if (list.Open) c.Ui.CloseListWindow(kind);
    ListClosed(c, kind);
}

} // namespace

bool FindTextEnabled(const DisassemblyState& s) { return ListingAndWorkingFile(s); }
bool FindNextEnabled(const DisassemblyState& s) {
    return s.Navigation.Find.SearchDone && ListingAndWorkingFile(s) && !s.Navigation.Find.FindData.Text.empty();
}
bool ImportsEnabled(const DisassemblyState& s) { return s.View.ListingShown && s.Image.ImportModuleCount > 0; }
bool ExportsEnabled(const DisassemblyState& s) { return s.View.ListingShown && s.Image.ExportCount > 0; }
bool StringReferencesEnabled(const DisassemblyState& s) { return s.View.ListingShown && s.Strings.StringRefCount > 0; }
bool ResourcesEnabled(const DisassemblyState& s) {
    const ResourceSet& r = s.Resources;
    return s.View.ListingShown &&
           (!r.Strings.empty() || !r.Dialogs.empty() || !r.Menus.empty() || !r.Accelerators.empty());
}

void FindTextCommand(CommandContext& c) {
    FindState& f = c.State.Navigation.Find;
    if (f.FindDialogOpen) return;
    // Only the direction is reset; the text and the other choices stay as the dialog last left
    // them.
    f.FindData.Down = true;
    c.Ui.ShowFindDialog(f.FindData);
    f.FindDialogOpen = true;
}

void FindNextCommand(CommandContext& c) {
    // Checked again here because the idle pass calls this later than the click, when the listing
    // may be gone.
    if (!FindNextEnabled(c.State)) return;
    if (c.State.Navigation.Find.FindDialogOpen) c.Ui.FindDialogCaption("Searching...");
    SearchText(NavigationOf(c.State), c.Ui);
}

void FindNextButtonCommand(CommandContext& c) {
    c.Ui.MovePointerDown(26);
    c.State.Navigation.Find.FindNextRequested = true;
}

void FindNextButtonIdle(CommandContext& c) {
    FindState& f = c.State.Navigation.Find;
    if (!f.FindNextRequested) return;
    // Several clicks before one idle pass give a single search.
    f.FindNextRequested = false;
    FindNextCommand(c);
}

void FindDialogMessage(CommandContext& c, const FindDialogData& data, bool closing) {
    FindState& f = c.State.Navigation.Find;
    if (!f.FindDialogOpen) return;
    // Stored before the closing test, so Find Next can go on with the text the dialog held when it
    // closed.
    f.FindData = data;
    if (f.FindData.Text.size() > MaxFindTextLength) f.FindData.Text.resize(MaxFindTextLength);
    if (closing) {
        f.FindDialogOpen = false;
        return;
    }
    // Unlike FindNextCommand this does not ask for SearchDone, so a first search can start here.
    if (!ListingAndWorkingFile(c.State)) return;
    c.Ui.FindDialogCaption("Searching...");
    SearchText(NavigationOf(c.State), c.Ui);
}

void ImportsCommand(CommandContext& c) { OpenList(c, ListWindow::Imports); }
void ExportsCommand(CommandContext& c) { OpenList(c, ListWindow::Exports); }
void StringReferencesCommand(CommandContext& c) { OpenList(c, ListWindow::Strings); }
void ResourcesCommand(CommandContext& c) { OpenList(c, ListWindow::Resources); }
void ImportsIdle(CommandContext& c) { RunPendingSearch(c, ListWindow::Imports); }
void ExportsIdle(CommandContext& c) { RunPendingSearch(c, ListWindow::Exports); }
void StringReferencesIdle(CommandContext& c) { RunPendingSearch(c, ListWindow::Strings); }
void ResourcesIdle(CommandContext& c) { RunPendingSearch(c, ListWindow::Resources); }

void ListDoubleClicked(CommandContext& c, ListWindow kind, std::size_t row) {
    ReferenceList& list = c.State.Navigation.Lists.Of(kind);
    if (list.Open) ChooseListEntry(list, kind, row, c.State.Image);
}

void ListClosed(CommandContext& c, ListWindow kind) {
    ReferenceList& list = c.State.Navigation.Lists.Of(kind);
    list.SearchPending = false;
    list.Open = false;
    // Frees the rows; OpenList fills them again.
    list.Entries = {};
}

void AddSearchWindowClosers(CommandContext& c) {
    // The closers keep a reference to c, so c must outlive them. Each call appends another set.
    c.ModelessClosers.push_back([&c] {
        FindState& f = c.State.Navigation.Find;
        if (f.FindDialogOpen) c.Ui.CloseFindDialog();
        f.FindDialogOpen = false;
        f.FindNextRequested = false;
    });
    // kind is captured by value, since the loop variable is gone when the closer runs.
    for (ListWindow kind : {ListWindow::Imports, ListWindow::Exports, ListWindow::Strings, ListWindow::Resources})
        c.ModelessClosers.push_back([&c, kind] { CloseList(c, kind); });
}

} // namespace zorbix
