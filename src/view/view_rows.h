#pragma once
// The rows of the listing view's screen: listing lines with their colours, and a separator row
// before each line that begins a printed page. The widget only paints them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "listing/listing_store.h"
#include "view/line_colours.h"
#include "view/view_state.h"

namespace zorbix {

// The line of a row that shows none: a page separator, or a row past the stored lines.
inline constexpr std::uint32_t NoLine = UINT32_MAX;

struct ViewRow {
    std::uint32_t Start = 0, Length = 0; // the row's characters in ViewSlice::Text
    std::uint8_t SpanFirst = 0, SpanLast = 0;
    ColourPair Colours;
    bool Plain = true;           // no span and no marks: black in one piece
    std::uint32_t Line = NoLine; // the listing line the row shows
    bool Selected = false;       // the line is selected for copying
};

// The view's own buffer: the text of the lines shown, then the separators' texts.
struct ViewSlice {
    std::vector<char> Text;
    std::vector<ViewRow> Rows;

    std::string_view RowText(const ViewRow& r) const { return {Text.data() + r.Start, r.Length}; }
};

// Builds the LinesPerScreen rows from TopLine into slice, reading every visible line however long
// the slice; rows past the stored lines are blank. Each row names its line and whether it is
// selected.
void BuildRows(const ViewState& v, ListingStore& listing, ViewSlice& slice);

struct TextRun {
    std::uint32_t Start = 0, Length = 0; // characters of the row
    Rgb Colour;
};

// The row as runs of one colour each: before, inside and after its span. Returns how many.
int RowRuns(const ViewRow& row, TextRun (&runs)[3]);

} // namespace zorbix
