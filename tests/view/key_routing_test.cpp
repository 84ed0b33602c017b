// Where a key press goes: the listing view takes it from itself, its frame and the hex displays;
// a text field, list or button of another window keeps it; nothing under a modal dialog or menu.
#include <gtest/gtest.h>

#include "view/key_routing.h"

namespace zorbix {
namespace {

TEST(KeyRouting, TheViewTakesKeysOnlyWhereNothingElseWantsThem) {
    struct Case {
        KeyFocus Focus;
        bool Taken;
    };
    const Case cases[] = {
        {KeyFocus::ListingView, true},  {KeyFocus::MainFrame, true}, {KeyFocus::HexDisplay, true},
        {KeyFocus::TextField, false},   {KeyFocus::List, false},     {KeyFocus::Button, false},
        {KeyFocus::OtherWindow, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.Focus));
        EXPECT_EQ(ViewTakesKey(k.Focus, false, false), k.Taken);
        EXPECT_FALSE(ViewTakesKey(k.Focus, true, false)); // a modal dialog is up
        EXPECT_FALSE(ViewTakesKey(k.Focus, false, true)); // a menu is open
    }
}

} // namespace
} // namespace zorbix
