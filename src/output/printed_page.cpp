/*
 * Builds one page of the listing as text, draws it on a device, and works out page ranges for the
 * print dialog. BuildPrintedPage fills a PrintedPage from the stored lines, and RenderPrintedPage
 * places it row by row without touching the listing. PrintDialogStart proposes a range and
 * ChosenPages turns the dialog's answer into the one to print.
 */
#include "output/printed_page.h"

#include <algorithm>
#include <cstdio>

#include "listing/listing_reader.h"
#include "view/pages.h"
#include "view/status_text.h"

namespace zorbix {

namespace {

std::string TitleText(std::string_view inputTitle) {
    return "Halvex Orlenix Disassembler Listing of File: " + std::string(inputTitle);
}

std::string FooterText(std::uint32_t page, std::uint32_t pages) {
    char text[96];
    std::snprintf(text, sizeof text, "                              Page %lu of %lu", static_cast<unsigned long>(page),
                  static_cast<unsigned long>(pages));
    return text;
}

} // namespace

bool BuildPrintedPage(ListingStore& st, std::uint32_t page, std::uint32_t linesPerPage, std::string_view inputTitle,
                      PrintedPage& out) {
    if (st.WorkingFile.Fd() < 0) return false;
    const std::uint32_t perPage = ListingLinesPerPage(linesPerPage);
    const std::uint64_t first = std::uint64_t{std::max<std::uint32_t>(page, 1) - 1} * perPage;
    // Lines past LineCount (the trailer's) or never stored print as empty rows.
    const std::uint32_t listed = std::min({st.LineCount, st.LinesStored, st.MaxLines});
    const auto begin = static_cast<std::uint32_t>(std::min<std::uint64_t>(first, listed));
    const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(first + perPage, listed));

    // Exactly the page's lines, however long.
    std::vector<char> block;
    const std::uint64_t base = ReadLineRange(st, begin, end, block);
    out.Title = TitleText(inputTitle);
    // The rows are made up front, so a short last page keeps its full height and a reused
    // PrintedPage loses its old text.
    out.Lines.assign(perPage, std::string());
    for (std::uint32_t n = begin; n < end; ++n) {
        const BlockLine line = LineInBlock(st, n, base, block.size());
        out.Lines[n - begin].assign(block.data() + line.Start, line.Length);
    }
    out.Footer = FooterText(page, PagesFor(st.LineCount, linesPerPage));
    return true;
}

void RenderPrintedPage(PageDevice& device, std::uint32_t rowHeight, const PrintedPage& page) {
    const auto h = static_cast<std::int32_t>(rowHeight);
    device.DrawText(PrintedTitleLeft, 0, page.Title);
    // With rows 20 high and 56 lines, the text starts at 40, the loop leaves y at 1160 and the
    // footer lands at 1180, which is row 59 of 60.
    std::int32_t y = 2 * h;
    for (const std::string& line : page.Lines) {
        if (!line.empty()) device.DrawText(PrintedTextLeft, y, line);
        y += h;
    }
    device.DrawText(PrintedTextLeft, y + h, page.Footer);
}

PrintDialogData PrintDialogStart(const ViewState& v, std::uint32_t lineCount) {
    const VisiblePages shown = VisiblePagesFor(v.TopLine, v.LinesPerScreen, v.LinesPerPage, lineCount);
    PrintDialogData d;
    d.MinPage = 1;
    d.MaxPage = shown.Count;
    d.FromPage = std::clamp(shown.First, d.MinPage, d.MaxPage);
    d.ToPage = std::clamp(shown.Last, d.FromPage, d.MaxPage);
    return d;
}

PageRange ChosenPages(const PrintDialogData& d, std::uint32_t pageCount) {
    if (d.AllPages) return {1, pageCount};
    // Of ten pages, 8 to 12 becomes 8 to 10, while 12 to 15 becomes 12 to 10, an empty range for
    // which PrintPages returns true at once.
    return {std::max<std::uint32_t>(d.FromPage, 1), std::min(d.ToPage, pageCount)};
}

} // namespace zorbix
