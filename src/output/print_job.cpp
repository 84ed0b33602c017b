/*
 * Carries a print from the host's printer through to the finished job. The job is started, laid
 * out once, fed page by page and then finished. Layout must come before drawing, because the row
 * height it returns places the rows of each page. One PrintedPage serves as the buffer for the
 * whole job.
 */
#include "output/print_job.h"

#include <algorithm>

#include "app/state.h"
#include "output/page_measure.h"

namespace zorbix {

namespace {

// Aborts before showing the message, and gives false so that a caller can return the result
// directly.
bool Fail(Host& ui, PrintJob& job, const char* text) {
    job.Abort();
    ShowMessage(ui, PrintErrorTitle, text);
    return false;
}

} // namespace

std::uint32_t PreparePageDevice(const DisassemblyState& s, PageDevice& device) {
    const ViewState& v = s.View;
    // The font goes first: the row height it yields is needed to fit the page.
    const std::uint32_t row = UsableRowHeight(device.SelectFont(s.Settings.ViewLogFont));
    const LogicalPage page =
        LogicalPageFor(device.Geometry(), v.ScreenDotsPerInchX, v.ScreenDotsPerInch, SwapLandscapePageSize);
    const LogicalPage fitted = FittedPage(page, v.LinesPerPage, row);
    device.SetLogicalPage(fitted.Width, fitted.Height);
    return row;
}

void DrawPrintedPage(DisassemblyState& s, PageDevice& device, std::uint32_t rowHeight, std::uint32_t page,
                     PrintedPage& rows) {
    if (BuildPrintedPage(s.Listing, page, s.View.LinesPerPage, s.Input.InputTitle, rows))
        RenderPrintedPage(device, rowHeight, rows);
}

bool PrintPages(DisassemblyState& s, Host& ui, PageRange range) {
    // An empty range counts as success, and no printer is asked for.
    if (range.First > range.Last) return true;
    const std::unique_ptr<PrintJob> job = ui.Printer();
    if (!job) {
        ShowMessage(ui, PrintErrorTitle, PrintFailedText);
        return false;
    }
    if (!job->Start(s.Input.InputTitle)) return Fail(ui, *job, PrintFailedText);
    const std::uint32_t row = PreparePageDevice(s, *job);
    const std::uint32_t copies = std::max<std::uint32_t>(1, job->RepeatCopies());
    // Pages 3 to 5 with 2 repeated copies give 6, printed in the order 3 4 5 3 4 5.
    const std::uint32_t total = (range.Last - range.First + 1) * copies;
    PrintedPage rows;
    std::uint32_t done = 0;
    for (std::uint32_t copy = 0; copy < copies; ++copy) {
        for (std::uint32_t page = range.First; page <= range.Last; ++page) {
            if (!job->Progress(done, total)) return Fail(ui, *job, PrintCanceledText);
            if (!job->BeginPage()) return Fail(ui, *job, PrintFailedText);
            DrawPrintedPage(s, *job, row, page, rows);
            ++done;
        }
    }
    // The loop reports only before a page, so this call reports the full count and is the last
    // chance to cancel.
    if (!job->Progress(done, total)) return Fail(ui, *job, PrintCanceledText);
    if (!job->Finish()) {
        ShowMessage(ui, PrintErrorTitle, PrintFailedText);
        return false;
    }
    return true;
}

} // namespace zorbix
