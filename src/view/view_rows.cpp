/*
 * Turns the visible part of the listing into screen rows and splits a row into coloured runs.
 * BuildRows reads the text of the lines in one block, then appends separator texts to the same
 * buffer; rows refer to it by offset, so they stay valid when the buffer grows. RowRuns needs only
 * a finished row, not the text.
 */
#include "view/view_rows.h"

#include <algorithm>

#include "listing/listing_reader.h"
#include "view/pages.h"
#include "view/selection.h"

namespace zorbix {

void BuildRows(const ViewState& v, ListingStore& st, ViewSlice& slice) {
    slice.Rows.clear();
    const std::uint32_t rows = std::max<std::uint32_t>(1, v.LinesPerScreen);
    const std::uint32_t stored = std::min<std::uint32_t>(st.LinesStored, st.MaxLines);
    const std::uint32_t first = v.TopLine;
    // The sum is taken in 64 bits, so a top line near 2^32 cannot wrap to a small end.
    const std::uint32_t end = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{first} + rows, stored));

    // One read from the first line shown to the end of the last one, however long.
    const std::uint64_t base = ReadLineRange(st, first, end, slice.Text);
    // Taken before any separator is appended, so that LineInBlock is given the size of the lines'
    // text alone.
    const std::size_t block = slice.Text.size();

    // The loop counts rows, not lines: each separator takes a row, so the last lines read may not
    // be shown.
    for (std::uint32_t n = first; slice.Rows.size() < rows; ++n) {
        if (n >= end) { // past the stored lines: blank rows
            slice.Rows.push_back(ViewRow{static_cast<std::uint32_t>(slice.Text.size()), 0});
            continue;
        }
        ViewRow row;
        // A line the file could not give (a failed write) shows blank.
        const BlockLine line = LineInBlock(st, n, base, block);
        row.Start = line.Start;
        row.Length = line.Length;
        const unsigned marks = LineMarks(st, n) >> 28;
        // The low byte is the first position and the high byte the last: 0x0C05 gives 5 and 12.
        const std::uint16_t span = LineSpan(st, n);
        row.SpanFirst = static_cast<std::uint8_t>(span & 0xFF);
        row.SpanLast = static_cast<std::uint8_t>(span >> 8);
        row.Colours = MarkColours(marks);
        row.Plain = row.SpanFirst == 0 && row.SpanLast == 0 && marks == 0;
        row.Line = n;
        row.Selected = IsSelected(v.Selection, n);
        if (StartsPage(n, v.LinesPerPage)) {
            // Appended after the lines' text: row's Start stays valid.
            const std::string separator = PageSeparatorText(PageOfLine(n, v.LinesPerPage));
            const auto sepAt = static_cast<std::uint32_t>(slice.Text.size());
            slice.Text.insert(slice.Text.end(), separator.begin(), separator.end());
            slice.Rows.push_back(ViewRow{sepAt, static_cast<std::uint32_t>(separator.size())});
            // A separator may take the last row; without this break its line would be added as one
            // row too many.
            if (slice.Rows.size() == rows) break;
        }
        slice.Rows.push_back(row);
    }
}

int RowRuns(const ViewRow& row, TextRun (&runs)[3]) {
    if (row.Length == 0) return 0;
    if (row.Plain) {
        runs[0] = {0, row.Length, Black};
        return 1;
    }
    // Inside: first <= p <= last, cut to the row.
    const std::uint32_t first = std::min<std::uint32_t>(row.SpanFirst, row.Length);
    // SpanLast is inclusive, hence the + 1. In a row of 10 characters, span 3 to 5 gives the runs
    // 0-2, 3-5 and 6-9; a span from 12 on is cut to 10 and leaves one outside run.
    const std::uint32_t last = std::min<std::uint32_t>(std::uint32_t{row.SpanLast} + 1, row.Length);
    int count = 0;
    if (first > 0) runs[count++] = {0, first, row.Colours.Outside};
    if (last > first) runs[count++] = {first, last - first, row.Colours.Inside};
    const std::uint32_t after = std::max(first, last);
    if (after < row.Length) runs[count++] = {after, row.Length - after, row.Colours.Outside};
    return count;
}

} // namespace zorbix
