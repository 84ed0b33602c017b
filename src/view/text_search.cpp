/*
 * Runs one text search over the listing and reports the outcome. SearchText copies the dialog's
 * direction and case choice into the find state, gets its first line from TextSearchStart and
 * hands both to SearchLines. A hit moves the view, while a miss leaves it in place, beeps and
 * shows a message.
 */
#include "view/text_search.h"

#include <cstdio>
#include <string>

#include "view/line_search.h"

namespace zorbix {

std::optional<std::uint32_t> TextSearchStart(const ViewState& v, const NavigationState& n, std::uint32_t lineCount,
                                             bool down) {
    if (lineCount == 0) return std::nullopt;
    if (n.SearchLine != 0 && n.SearchLine == n.FoundLine + 1 && v.TopLine == n.FoundTopLine) {
        if (down) return n.FoundLine + 1 < lineCount ? std::optional<std::uint32_t>(n.FoundLine + 1) : std::nullopt;
        return n.FoundLine > 0 ? std::optional<std::uint32_t>(n.FoundLine - 1) : std::nullopt;
    }
    const std::uint32_t top = v.TopLine;
    if (down) return top + 1 < lineCount ? top + 1 : top;
    return top > 1 ? top - 1 : top;
}

void SearchText(NavigationRecords r, Host& host) {
    FindState& f = r.Navigation.Find;
    const std::string& text = f.FindData.Text;
    if (text.empty()) return;
    host.WaitCursor(true);
    host.StatusText("Text Search in Progress -- Please Wait.");
    f.SearchDone = true;
    f.SearchDown = f.FindData.Down;
    f.SearchMatchCase = f.FindData.MatchCase;
    const std::optional<std::uint32_t> start = TextSearchStart(r.View, r.Navigation, r.Listing.LineCount, f.SearchDown);
    // 0 stands for no hit, and also for a search that had no line to start from.
    const std::uint32_t found =
        start ? SearchLines(r.Listing,
                            {.Text = text, .Start = *start, .Down = f.SearchDown, .MatchCase = f.SearchMatchCase})
              : 0;
    if (found == 0) {
        host.WaitCursor(false);
        host.Repaint();
        // This makes the test in TextSearchStart fail, unless the top line is FoundLine + 1, so
        // the next search starts from the top line again.
        r.Navigation.SearchLine = r.View.TopLine;
        for (int i = 0; i < 3; ++i)
            host.Beep();
        const std::string message = " Text {" + text + "} Not Found";
        if (f.FindDialogOpen)
            host.FindDialogCaption(message);
        else
            ShowMessage(host, "Find Next Message", message);
        return;
    }
    BringLineToTop(r, found);
    if (f.FindDialogOpen) {
        char caption[48];
        std::snprintf(caption, sizeof caption, "Text Found on Line: %lu", static_cast<unsigned long>(r.View.TopLine));
        host.FindDialogCaption(caption);
    }
    host.WaitCursor(false);
    host.Repaint();
}

} // namespace zorbix
