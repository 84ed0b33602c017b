#pragma once
// Which key presses the listing view takes before their normal processing: those typed where
// the view, its frame or a hex display (which has no text to type) has the keyboard focus. A text
// field, list or button of another window keeps its keys; so does a modal dialog or an open menu.
#include <cstdint>

namespace zorbix {

// What holds the keyboard focus as the window reports it.
enum class KeyFocus : std::uint8_t {
    ListingView, // the listing view itself
    MainFrame,   // the main window around it: its toolbar, status bar, or nothing in it
    HexDisplay,  // a hex display: its rows and buttons
    TextField,   // a field to type in (the Find dialog's text)
    List,        // a list to move in (imports, exports, strings)
    Button,      // a button, check box or radio button of another window
    OtherWindow, // anything else of another window (the help window's text)
};

bool ViewTakesKey(KeyFocus focus, bool modalDialogUp, bool menuOpen);

} // namespace zorbix
