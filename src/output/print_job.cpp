/*
 * Runs a print from start to finish on the job that Host gives. PrintPages names the protected
 * files, starts the job, has PreparePageDevice lay it out once, and then draws the range through
 * DrawPrintedPage, asking Progress before each page whether to go on. A failure after the job
 * exists ends in Fail or Tell, whose false becomes the result.
 */
#include "output/print_job.h"

#include <algorithm>

#include "app/state.h"
#include "output/page_measure.h"
#include "output/protected_files.h"

namespace zorbix {

namespace {

// Tells a failed job: a file it may not write over by its own message, a file it could not write
// with the reason, anything else by text.
bool Tell(Host& ui, const PrintJob& job, const char* text) {
    const PrintJob::FileFailure file = job.FailedFile();
    if (file.Refused != Refusal::None)
        ShowMessage(ui, PrintErrorTitle, "Cannot Print to " + file.Path + ": " + RefusalText(file.Refused));
    else if (!file.Path.empty())
        ui.Failure(PrintErrorTitle, text, file.Path, file.Reason);
    else
        ShowMessage(ui, PrintErrorTitle, text);
    return false;
}

// Aborts before Tell reads FailedFile. PrintPages calls Tell directly when Finish has failed, so
// no Abort follows a Finish.
bool Fail(Host& ui, PrintJob& job, const char* text) {
    job.Abort();
    return Tell(ui, job, text);
}

} // namespace

std::uint32_t PreparePageDevice(const DisassemblyState& s, PageDevice& device) {
    const ViewState& v = s.View;
    // The font comes first because its row height decides how FittedPage fits the page.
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
    if (range.First > range.Last) return true;
    const std::unique_ptr<PrintJob> job = ui.Printer();
    if (!job) {
        ShowMessage(ui, PrintErrorTitle, PrintFailedText);
        return false;
    }
    job->Protect(ProtectedFilesOf(s));
    if (!job->Start(s.Input.InputTitle)) return Fail(ui, *job, PrintFailedText);
    const std::uint32_t row = PreparePageDevice(s, *job);
    const std::uint32_t copies = std::max<std::uint32_t>(1, job->RepeatCopies());
    // Pages 3 to 5 in two copies make (5 - 3 + 1) * 2 = 6 steps; the whole range is printed before
    // the next copy begins.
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
    // A cancel during the last page is still seen here, while the job can be aborted instead of
    // finished.
    if (!job->Progress(done, total)) return Fail(ui, *job, PrintCanceledText);
    if (!job->Finish()) return Tell(ui, *job, PrintFailedText);
    return true;
}

} // namespace zorbix
