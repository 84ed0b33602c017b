#pragma once
// Moves of the view's top line: keys, scroll bar actions, the wheel. Every bound is computed
// signed, so a listing shorter than the window keeps TopLine at 0, and every move ends within
// 0 ... MaxTopLine. The scroll bar shows TopLine / ScrollScale and is set again after each move.
#include <cstdint>

#include "view/view_state.h"

namespace zorbix {

// The last full screen's first line; 0 when the listing is no longer than the window.
std::uint32_t MaxTopLine(std::uint32_t lineCount, std::uint32_t linesPerScreen);
// Lines per scroll unit, so the vertical range never passes 65,535 units.
std::uint32_t ScrollScaleFor(std::uint32_t lineCount, std::uint32_t linesPerScreen);
// The vertical range: MaxTopLine in scroll units.
std::uint32_t ScrollRange(std::uint32_t lineCount, const ViewState& v);
std::uint32_t ScrollPosition(const ViewState& v);

enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Thumb };
// TopLine after a scroll bar action; thumbPosition counts only for Thumb, where the maximum
// shows the last screen.
std::uint32_t ScrolledTopLine(const ViewState& v, std::uint32_t lineCount, ScrollAction action,
                              std::uint32_t thumbPosition = 0);

enum class ViewKey { Up, Down, PageUp, PageDown, Home, End };
// TopLine after one of the view's keys.
std::uint32_t KeyedTopLine(const ViewState& v, std::uint32_t lineCount, ViewKey key);

// A key of the view, from any window: moves TopLine while a listing is shown. True when it moved.
bool HandleViewKey(ViewState& v, std::uint32_t lineCount, ViewKey key);

// TopLine after the wheel turned by notches (positive: towards the end), 3 lines a notch.
std::uint32_t WheeledTopLine(const ViewState& v, std::uint32_t lineCount, int notches);

} // namespace zorbix
