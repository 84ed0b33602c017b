/*
 * Puts the printing commands on the shared listing state. The print dialog's starting values and
 * the preview's opening page both come from PrintDialogStart, so they agree on the pages in view.
 * The preview object lives only for the modal call and draws through the context it refers to.
 */
#include "commands/print_commands.h"

#include "output/page_measure.h"
#include "output/print_job.h"
#include "view/pages.h"

namespace zorbix {

std::uint32_t ListingPreview::PageCount() const {
    return PagesFor(C_.State.Listing.LineCount, C_.State.View.LinesPerPage);
}

std::uint32_t ListingPreview::FirstPage() const {
    return PrintDialogStart(C_.State.View, C_.State.Listing.LineCount).FromPage;
}

void ListingPreview::DrawPage(PageDevice& device, std::uint32_t page) {
    // Preparation comes first, as drawing needs the row it gives.
    const std::uint32_t row = PreparePageDevice(C_.State, device);
    DrawPrintedPage(C_.State, device, row, page, Rows_);
}

void PrintCommand(CommandContext& c) {
    DisassemblyState& s = c.State;
    if (!s.View.ListingShown) return c.Ui.Beep();
    PrintDialogData d = PrintDialogStart(s.View, s.Listing.LineCount);
    d.DocumentTitle = s.Input.InputTitle;
    // Kept before the dialog gets d, so ChosenPages has the full page count whatever the dialog
    // leaves in d.
    const std::uint32_t pages = d.MaxPage;
    if (c.Ui.PrintDialog(d) == Answer::Ok) PrintPages(s, c.Ui, ChosenPages(d, pages));
    MeasurePages(s, c.Ui);
    c.Ui.Repaint();
}

void PrintSetupCommand(CommandContext& c) {
    c.Ui.PrintSetupDialog();
    MeasurePages(c.State, c.Ui);
    c.Ui.Repaint();
}

void PrintPreviewCommand(CommandContext& c) {
    if (!c.State.View.ListingShown) return c.Ui.Beep();
    ListingPreview preview(c);
    c.Ui.PrintPreview(preview);
    c.Ui.Repaint();
}

} // namespace zorbix
