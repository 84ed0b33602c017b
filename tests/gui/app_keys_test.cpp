// The application passes a key press to the view first where the view, its frame or a hex display
// has it; a text field, list or button of another window keeps its keys, and so do a modal dialog
// and an open menu.
#include <gtest/gtest.h>

#include <string>

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include "gui/find_dialog.h"
#include "gui/hex_dialogs.h"
#include "gui/sdi_dec_frame.h"
#include "gui/zorbix_app.h"
#include "gui/zorbix_window.h"
#include "listing/listing_store.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/listing_attach.h"
#include "view/selection.h"

namespace zorbix {
namespace {

// The program's own frame over a listing of 500 lines, "line 0" to "line 499", 30 to a screen.
class AppKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(AllocateLineArrays(s.Listing, host, 0));
        ASSERT_TRUE(CreateWorkingFile(s.Listing, {dir.Path().string()}));
        for (int i = 0; i < 500; ++i)
            WriteLine(s.Listing, "line " + std::to_string(i));
        s.View.LinesPerScreen = 30;
        AttachListing(s.View, s.Listing);
    }
    void TearDown() override {
        ResetViewForLoad(s.View);
        DeleteWorkingFile(s.Listing);
    }

    test::TempDir dir;
    zorbixApp* app = static_cast<zorbixApp*>(QCoreApplication::instance());
    DisassemblyState& s = app->State();
    test::ScriptedHost host;
};

TEST_F(AppKeys, KeyPressesReachTheViewWhereTheFocusHasNoUseForThem) {
    SDIDecFrame& frame = *app->Frame();
    HexDialog hex(&frame, frame.Context());
    QWidget find;
    auto* text = new QLineEdit(&find);
    auto* button = new QPushButton("Find Next", &find);
    QListWidget list;
    QTextBrowser help;
    struct Case {
        const char* Name;
        QWidget* Receiver;
        bool Moves;
    };
    const Case cases[] = {
        {"the view", frame.View(), true},
        {"the toolbar", frame.ToolBar(), true},
        {"a hex display's rows", hex.List(), true},
        {"a hex display's button", hex.CloseButton(), true},
        {"the Find dialog's text", text, false},
        {"the Find dialog's button", button, false},
        {"a list window", &list, false},
        {"the help window's text", &help, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        for (const int key : {Qt::Key_Down, Qt::Key_End, Qt::Key_Home}) {
            s.View.TopLine = 10;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(k.Receiver, &press);
            EXPECT_EQ(s.View.TopLine != 10, k.Moves) << key;
        }
    }
    s.View.TopLine = 10;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(frame.View(), &letter);
    EXPECT_EQ(s.View.TopLine, 10u);
    {
        QDialog modal;
        modal.setModal(true);
        modal.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &modal);
        QCoreApplication::sendEvent(&modal, &down);
        QCoreApplication::sendEvent(frame.View(), &down);
        EXPECT_EQ(s.View.TopLine, 10u);
    }
    {
        QMenu menu;
        menu.addAction("item");
        menu.popup(QPoint(0, 0));
        ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        QCoreApplication::sendEvent(&menu, &down); // moves in the menu, not the listing
        EXPECT_EQ(s.View.TopLine, 10u);
        menu.close();
    }
    QCoreApplication::sendEvent(frame.View(), &down);
    EXPECT_EQ(s.View.TopLine, 11u);
}

// The keys of copying and selecting by where the focus is: in the Find dialog's text Ctrl+C copies
// that text and Shift+Down selects in it, while the listing's selection stays; in the view the same
// keys copy the selected lines and take the selection on.
TEST_F(AppKeys, CopyAndSelectionKeysActWhereTheFocusIs) {
    SelectLine(s.View.Selection, 3, false);
    SelectLine(s.View.Selection, 4, true);

    SDIDecFrame& frame = *app->Frame();
    frame.show();
    FindDialog find(&frame, FindDialogData{"call", false, true});
    find.show();
    find.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &find; }));
    QGuiApplication::clipboard()->clear();
    find.TextEdit()->selectAll();
    QTest::keyClick(find.TextEdit(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "call");
    QTest::keyClick(find.TextEdit(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(FirstSelected(s.View.Selection), 3u);
    EXPECT_EQ(LastSelected(s.View.Selection), 4u);
    EXPECT_EQ(s.View.TopLine, 0u);

    find.hide();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &frame; }));
    frame.View()->setFocus();
    QTest::keyClick(frame.View(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(LastSelected(s.View.Selection), 5u);
    QTest::keyClick(frame.View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "line 3\nline 4\nline 5\n");

    frame.hide();
}

} // namespace
} // namespace zorbix
