/*
 * Decides which key presses go to the listing view.
 */
#include "view/key_routing.h"

namespace zorbix {

bool ViewTakesKey(KeyFocus focus, bool modalDialogUp, bool menuOpen) {
    if (modalDialogUp || menuOpen) return false;
    // There is no default case, so a newly added KeyFocus value gets false until it is listed
    // here.
    switch (focus) {
    case KeyFocus::ListingView:
    case KeyFocus::MainFrame:
    case KeyFocus::HexDisplay:
        return true;
    case KeyFocus::TextField:
    case KeyFocus::List:
    case KeyFocus::Button:
    case KeyFocus::OtherWindow:
        return false;
    }
    return false;
}

} // namespace zorbix
