/*
 * Keeps the selection as a fixed Anchor and a moving Active line, and turns it into text to copy.
 * Presses and Shift with a key both go through SelectLine; a key also scrolls the view, by the
 * rows that LastLineShown counts. Anchor and Active mean something only once Any is set.
 */
#include "view/selection.h"

#include "listing/code_address.h"
#include "listing/listing_reader.h"
#include "view/navigation.h"
#include "view/pages.h"

namespace zorbix {

void SelectLine(LineSelection& s, std::uint32_t line, bool extend) {
    // Extending with nothing selected starts at this line, like a plain press.
    if (!extend || !s.Any) s.Anchor = line;
    s.Active = line;
    s.Any = true;
}

std::uint32_t LastLineShown(const ViewState& v, std::uint32_t top) {
    const std::uint32_t rows = std::max<std::uint32_t>(1, v.LinesPerScreen);
    std::uint32_t used = 0, line = top;
    for (;; ++line) {
        used += StartsPage(line, v.LinesPerPage) ? 2 : 1;
        // A line that starts a page needs two rows and is left out when one remains. With 60 rows
        // a page and a screen of 40, top 30 gives 68 and top 17 gives 55.
        if (used >= rows) return used > rows && line > top ? line - 1 : line;
    }
}

bool ExtendSelectionByKey(ViewState& v, ListingStore& st, ViewKey key) {
    if (!v.ListingShown || st.LineCount == 0) return false;
    LineSelection& s = v.Selection;
    const std::int64_t last = std::int64_t{st.LineCount} - 1;
    const std::int64_t from = s.Any ? s.Active : v.TopLine;
    const std::int64_t screen = std::max<std::int64_t>(1, std::int64_t{v.LinesPerScreen} - 1);
    std::int64_t to = from;
    switch (key) {
    case ViewKey::Up:
        // Without a selection, Up and Down select the top line itself.
        to = from - (s.Any ? 1 : 0);
        break;
    case ViewKey::Down:
        to = from + (s.Any ? 1 : 0);
        break;
    case ViewKey::PageUp:
        to = from - screen;
        break;
    case ViewKey::PageDown:
        to = from + screen;
        break;
    case ViewKey::Home:
        to = 0;
        break;
    case ViewKey::End:
        to = last;
        break;
    }
    const auto line = static_cast<std::uint32_t>(std::clamp<std::int64_t>(to, 0, last));
    // Sets the anchor first, so the call below extends from where the move began.
    if (!s.Any) SelectLine(s, static_cast<std::uint32_t>(from), false);
    SelectLine(s, line, true);
    // The view follows the moving end.
    std::uint32_t top = v.TopLine;
    if (line < top) {
        top = line;
    } else if (line > LastLineShown(v, top)) {
        top = line + 1 > v.LinesPerScreen ? line + 1 - v.LinesPerScreen : 0;
        while (LastLineShown(v, top) < line)
            ++top;
    }
    MoveTopLine(v, st, top);
    return true;
}

std::string SelectedText(ListingStore& st, const LineSelection& s) {
    std::string text;
    if (!s.Any) return text;
    LineCache lines(st);
    for (std::uint32_t n = FirstSelected(s); n <= LastSelected(s) && n < st.LinesStored; ++n) {
        text += lines.Line(n);
        text += '\n';
    }
    return text;
}

std::optional<std::string> LineAddressText(ListingStore& st, std::uint32_t line) {
    LineBuffer buffer;
    const std::optional<CodeAddress> address = LineAddress(st.Kind, ReadLine(st, line, buffer));
    if (!address) return std::nullopt;
    return AddressText(*address);
}

} // namespace zorbix
