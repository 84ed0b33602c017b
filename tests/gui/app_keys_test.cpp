// The application passes every key press to the view first, whichever window has it, except
// while a modal dialog or a menu is up.
#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QMenu>

#include "gui/zorbix_app.h"
#include "listing/listing_store.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/listing_attach.h"

namespace zorbix {
namespace {

TEST(AppKeys, KeyPressesReachTheViewFromAnyWindowButNotUnderAModalDialogOrAMenu) {
    test::TempDir dir;
    auto* app = static_cast<zorbixApp*>(QCoreApplication::instance());
    DisassemblyState& s = app->State();
    test::ScriptedHost host;
    ASSERT_TRUE(AllocateLineArrays(s.Listing, host, 0));
    ASSERT_TRUE(CreateWorkingFile(s.Listing, {dir.Path().string()}));
    for (int i = 0; i < 500; ++i)
        WriteLine(s.Listing, "line");
    s.View.LinesPerScreen = 30;
    AttachListing(s.View, s.Listing);

    QWidget elsewhere;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&elsewhere, &down);
    EXPECT_EQ(s.View.TopLine, 1u);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&elsewhere, &letter);
    EXPECT_EQ(s.View.TopLine, 1u);
    {
        QDialog modal;
        modal.setModal(true);
        modal.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &modal);
        QCoreApplication::sendEvent(&modal, &down);
        EXPECT_EQ(s.View.TopLine, 1u);
    }
    {
        QMenu menu;
        menu.addAction("item");
        menu.popup(QPoint(0, 0));
        ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        QCoreApplication::sendEvent(&menu, &down); // moves in the menu, not the listing
        EXPECT_EQ(s.View.TopLine, 1u);
        menu.close();
    }
    QCoreApplication::sendEvent(&elsewhere, &down);
    EXPECT_EQ(s.View.TopLine, 2u);

    ResetViewForLoad(s.View);
    DeleteWorkingFile(s.Listing);
}

} // namespace
} // namespace zorbix
