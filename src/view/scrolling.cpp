/*
 * Works out where the top line goes for a key, a scroll bar action or a wheel turn. The functions
 * return their result and leave the ViewState alone, except HandleViewKey, which stores it. The
 * scroll bar works in units of ScrollScale lines, so that scale has to fit the current line count
 * and screen before positions are read or set.
 */
#include "view/scrolling.h"

#include <algorithm>

#include "view/pages.h"

namespace zorbix {

namespace {

constexpr std::int64_t MaxScrollUnits = 65535;
// The last 100 lines of a listing are its blank trailer: End stops before them.
constexpr std::int64_t TrailerLines = 100;
constexpr int LinesPerNotch = 3;

// The upper bound is at least 0, as std::clamp needs, also for a listing shorter than the screen.
std::uint32_t Clamp(std::int64_t top, std::uint32_t lineCount, std::uint32_t linesPerScreen) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(top, 0, MaxTopLine(lineCount, linesPerScreen)));
}

// A page move of LinesPerScreen - 1 lines. A page separator on the screen takes a row, so the
// move is corrected by one line where it would skip the row that the separator pushed off.
std::uint32_t PageMoved(const ViewState& v, std::uint32_t lineCount, bool down) {
    const std::int64_t perPage = std::max<std::int64_t>(1, std::int64_t{v.LinesPerPage} - 4);
    const std::int64_t screen = v.LinesPerScreen;
    // A screen of 40 moves 39 lines, so one stays in view; a screen of 0 or 1 still moves by 1.
    const std::int64_t amount = std::max<std::int64_t>(1, screen - 1);
    const std::int64_t endOffset = (std::int64_t{v.TopLine} + screen - 1) % perPage;
    std::int64_t top = std::max<std::int64_t>(0, std::int64_t{v.TopLine} + (down ? amount : -amount));
    const std::int64_t startOffset = (top + 1) % perPage;
    const bool separator = ScreenShowsPageStart(v.TopLine, v.LinesPerScreen, v.LinesPerPage, lineCount);
    if (!separator && !down && startOffset + screen - 1 > v.LinesPerPage) top += 1;
    // In the same setting, page down from 30 goes to 68, not 69, since the separator leaves 68 as
    // the last line shown. From 17 the separator itself fills the last row, endOffset is 0, and
    // the move to 56 needs no correction.
    if (separator && down && endOffset != 0) top -= 1;
    return Clamp(top, lineCount, v.LinesPerScreen);
}

} // namespace

std::uint32_t MaxTopLine(std::uint32_t lineCount, std::uint32_t linesPerScreen) {
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, std::int64_t{lineCount} - linesPerScreen));
}

std::uint32_t ScrollScaleFor(std::uint32_t lineCount, std::uint32_t linesPerScreen) {
    // A MaxTopLine of 200000 gives a scale of 4 and so a range of 50000; one of 65534 gives a
    // scale of 1.
    return static_cast<std::uint32_t>(MaxTopLine(lineCount, linesPerScreen) / MaxScrollUnits + 1);
}

std::uint32_t ScrollRange(std::uint32_t lineCount, const ViewState& v) {
    return MaxTopLine(lineCount, v.LinesPerScreen) / std::max<std::uint32_t>(1, v.ScrollScale);
}

std::uint32_t ScrollPosition(const ViewState& v) { return v.TopLine / std::max<std::uint32_t>(1, v.ScrollScale); }

std::uint32_t ScrolledTopLine(const ViewState& v, std::uint32_t lineCount, ScrollAction action,
                              std::uint32_t thumbPosition) {
    const std::int64_t top = v.TopLine;
    switch (action) {
    case ScrollAction::LineUp:
        return Clamp(top - 1, lineCount, v.LinesPerScreen);
    case ScrollAction::LineDown:
        return Clamp(top + 1, lineCount, v.LinesPerScreen);
    case ScrollAction::PageUp:
        return PageMoved(v, lineCount, false);
    case ScrollAction::PageDown:
        return PageMoved(v, lineCount, true);
    case ScrollAction::Thumb:
        if (thumbPosition >= ScrollRange(lineCount, v)) return MaxTopLine(lineCount, v.LinesPerScreen);
        return Clamp(std::int64_t{thumbPosition} * std::max<std::uint32_t>(1, v.ScrollScale), lineCount,
                     v.LinesPerScreen);
    }
    return v.TopLine;
}

std::uint32_t KeyedTopLine(const ViewState& v, std::uint32_t lineCount, ViewKey key) {
    const std::int64_t top = v.TopLine, screen = v.LinesPerScreen, count = lineCount;
    switch (key) {
    case ViewKey::Up:
        return Clamp(top - 1, lineCount, v.LinesPerScreen);
    case ViewKey::Down:
        return Clamp(top + 1, lineCount, v.LinesPerScreen);
    case ViewKey::PageDown:
        // Exactly two screens from the end is still a page move: it lands on the last screen.
        if (top > count - 2 * screen) return MaxTopLine(lineCount, v.LinesPerScreen);
        return PageMoved(v, lineCount, true);
    case ViewKey::PageUp:
        if (top > screen) return PageMoved(v, lineCount, false);
        return 0;
    case ViewKey::Home:
        return 0;
    case ViewKey::End:
        // 1000 lines and a screen of 40 give 860, the screen that ends just above the trailer; a
        // short listing gives 0.
        return Clamp(count - screen - TrailerLines, lineCount, v.LinesPerScreen);
    }
    return v.TopLine;
}

bool HandleViewKey(ViewState& v, std::uint32_t lineCount, ViewKey key) {
    if (!v.ListingShown) return false;
    const std::uint32_t top = KeyedTopLine(v, lineCount, key);
    const bool moved = top != v.TopLine;
    v.TopLine = top;
    return moved;
}

std::uint32_t WheeledTopLine(const ViewState& v, std::uint32_t lineCount, int notches) {
    return Clamp(std::int64_t{v.TopLine} + std::int64_t{notches} * LinesPerNotch, lineCount, v.LinesPerScreen);
}

} // namespace zorbix
