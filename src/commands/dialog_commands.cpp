/*
 * Draws a chosen dialog template in a modeless window and turns double-clicks in it into searches.
 * Navigation.ShownDialog holds the drawn dialog's index in Resources.Dialogs: set when a drawing
 * opens, read by each double-click, reset on close.
 */
#include "commands/dialog_commands.h"

#include "listing/resource_header.h"
#include "listing/resource_refs.h"
#include "view/dialog_layout.h"

namespace zorbix {

namespace {

// The search waits in the Resources list's record, whose idle work runs it.
void SearchFor(CommandContext& c, std::string label) {
    ReferenceList& list = c.State.Navigation.Lists.Resources;
    // One request fits here: a second double-click before the idle pass replaces the first label.
    list.SearchText = std::move(label);
    list.SearchPending = true;
}

} // namespace

bool ShowDialogEnabled(const DisassemblyState& s) { return s.View.ListingShown && !s.Resources.Dialogs.empty(); }

void ShowDialogCommand(CommandContext& c) {
    const ResourceSet& set = c.State.Resources;
    const std::optional<std::size_t> chosen = c.Ui.ChooseDialog(DialogChoices(set));
    // Nothing has been closed yet, so a cancelled choice leaves an earlier drawing in place.
    if (!chosen || *chosen >= set.Dialogs.size()) return;
    const DialogTemplate& dialog = set.Dialogs[*chosen].Value;
    const DialogBaseUnits units = HasOwnFont(dialog) ? c.Ui.MeasureDialogFont(TemplateFont(dialog)) : SystemFontUnits;
    if (c.State.Navigation.ShownDialog) c.Ui.CloseDialogDrawing();
    // Set after the old drawing is closed, so a DrawnDialogClosed that arrives during the close
    // cannot wipe the new index.
    c.State.Navigation.ShownDialog = static_cast<std::uint32_t>(*chosen);
    c.Ui.ShowDialogDrawing(LayOutDialog(set, *chosen, units));
}

void DrawnDialogDoubleClicked(CommandContext& c, std::optional<std::size_t> control) {
    const std::optional<std::uint32_t> shown = c.State.Navigation.ShownDialog;
    const ResourceSet& set = c.State.Resources;
    // The index is tested against the present set: with 3 dialogs only 0 to 2 pass.
    if (!shown || *shown >= set.Dialogs.size()) return;
    const Decoded<DialogTemplate>& dialog = set.Dialogs[*shown];
    if (!control) {
        SearchFor(c, ResourceRefLabel(ResourceUse::Dialog, ResourceIdText(EntryOf(set, dialog.Entry).Name)));
        return;
    }
    if (*control >= dialog.Value.Controls.size()) return;
    const DialogControl& picked = dialog.Value.Controls[*control];
    if (!IsUnusedControlId(dialog.Value, picked)) SearchFor(c, ResourceRefLabel(ResourceUse::Control, picked.Id));
}

void DrawnDialogClosed(CommandContext& c) { c.State.Navigation.ShownDialog.reset(); }

void AddDialogWindowCloser(CommandContext& c) {
    c.ModelessClosers.push_back([&c] {
        if (c.State.Navigation.ShownDialog) c.Ui.CloseDialogDrawing();
        DrawnDialogClosed(c);
    });
}

} // namespace zorbix
