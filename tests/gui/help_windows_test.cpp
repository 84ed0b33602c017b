// What the help window, the About box and the application's help keys add: pages from the core,
// links, Back and Forward, "How to Use Help"; the About texts and OK; Shift+F1, Escape, the right
// button and F1 on a highlighted menu item with the help cursor.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "commands/command_table.h"
#include "commands/help_commands.h"
#include "gui/help_window.h"
#include "gui/qt_host.h"
#include "gui/sdi_dec_frame.h"
#include "gui/zorbix_about_dlg.h"
#include "gui/zorbix_app.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

TEST(HelpWindow, ShowsTopicsFollowsLinksGoesBackAndForwardAndClosesWithEscape) {
    test::TempDir dir; // no help file here or beside the program: the built-in copy
    auto s = std::make_unique<DisassemblyState>();
    // The real host and not the scripted one, because the host is what creates the help window and
    // keeps it.
    QtHost host;
    CommandContext c{*s, host};
    // Must come before the first help command, as it gives the help state the folders to look in.
    // The "bin" folder is never created.
    StartHelp(s->Help, dir.Path().string(), (dir.Path() / "bin").string());
    SDIDecFrame frame(c);
    host.Attach(&frame);
    ASSERT_TRUE(RunCommand(c, CommandId::HelpContents));
    HelpWindow* help = host.Help();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Orlenix Help");
    QTextBrowser* page = help->Browser();
    EXPECT_EQ(page->source(), QUrl("help:contents"));
    EXPECT_TRUE(page->toPlainText().startsWith("Orlenix Help: Contents"));
    // The first page has no earlier one to go back to.
    EXPECT_FALSE(help->BackButton()->isEnabled());

    // Sends the signal of a clicked link directly, so no position on the page is needed. The link
    // "#24356" turns into the page "help:24356".
    emit page->anchorClicked(QUrl("#24356"));
    EXPECT_EQ(page->source(), QUrl("help:24356"));
    EXPECT_TRUE(page->toPlainText().startsWith("Goto Page"));
    // An unknown topic leads to the contents page and counts as a step of its own: Back then
    // returns to 24356 and Forward to the contents again.
    emit page->anchorClicked(QUrl("#no-such-topic"));
    EXPECT_EQ(page->source(), QUrl("help:contents"));
    help->BackButton()->click();
    EXPECT_EQ(page->source(), QUrl("help:24356"));
    EXPECT_TRUE(help->ForwardButton()->isEnabled());
    help->ForwardButton()->click();
    EXPECT_EQ(page->source(), QUrl("help:contents"));
    help->HelpOnHelpButton()->click(); // command 2002
    EXPECT_TRUE(page->toPlainText().startsWith("How to Use Help"));
    help->ContentsButton()->click();
    EXPECT_EQ(page->source(), QUrl("help:contents"));

    // Runs the command while the window is open, which must reuse it and not make a second.
    RunCommand(c, CommandId::HelpOnHelp);
    EXPECT_EQ(host.Help(), help); // one window
    // The key goes to the page, where the focus usually is, so Escape has to close the window from
    // inside the browser too.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
    // A window closed with Escape can be opened again by the same command.
    RunCommand(c, CommandId::HelpOnHelp);
    ASSERT_TRUE(help->isVisible());
    CloseHelpAtExit(c);
    EXPECT_FALSE(help->isVisible());
    // The frame was made after the host and is destroyed before it, so the host must let go of it
    // first or be left with a dangling pointer.
    host.Attach(nullptr);
}

TEST(AboutBox, ShowsTheVersionValuesAndClosesWithOk) {
    zorbixAboutDlg box(nullptr, AboutBoxTexts("zorbix", "5.4", "Line one\nLine two", "Test build"));
    EXPECT_EQ(box.windowTitle(), "About Orlenix");
    EXPECT_FALSE(box.Icon()->pixmap().isNull());
    EXPECT_EQ(box.VersionText()->text(), "zorbix Version 5.4");
    EXPECT_EQ(box.CopyrightText()->text(), "Line one\nLine two");
    // The alignment also carries a vertical flag, so the wanted bit is tested by itself and not
    // the whole value.
    EXPECT_TRUE(box.CopyrightText()->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(box.BuildText()->text(), "Test build");
    EXPECT_TRUE(box.BuildText()->alignment() & Qt::AlignRight);
    // This label has no accessor, so all the labels of the box are searched for its text.
    bool orlenix = false;
    for (QLabel* l : box.findChildren<QLabel*>())
        orlenix |= l->text() == "Orlenix";
    EXPECT_TRUE(orlenix);
    EXPECT_EQ(box.OkButton()->text(), "OK");
    box.show();
    box.OkButton()->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

// sendEvent passes the event through the application object, where the help keys are handled,
// before the widget sees it.
void Press(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(to, &press);
}

// There is no override cursor most of the time, and Qt then gives null, so that is tested before
// the shape.
bool HelpCursorShown() {
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WhatsThisCursor;
}

// Uses the application made in main, which is why the cast to zorbixApp holds. Its state and frame
// live on after this test, so the help mode must be off, the help window closed and the frame
// hidden again at the end.
TEST(AppHelpKeys, ShiftF1EscapeTheRightButtonAndF1OnAHighlightedMenuItem) {
    auto* app = static_cast<zorbixApp*>(QCoreApplication::instance());
    DisassemblyState& s = app->State();
    test::TempDir dir;
    StartHelp(s.Help, dir.Path().string(), (dir.Path() / "bin").string());
    SDIDecFrame* frame = app->Frame();
    // A plain widget outside the frame, to show that the keys work wherever they are pressed in
    // the application.
    QWidget elsewhere;

    Press(&elsewhere, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(s.Help.ContextHelpMode);
    EXPECT_TRUE(HelpCursorShown());
    // Leaving the mode takes two things, the flag and the cursor; each is checked, since a cursor
    // left behind would stay over the whole application.
    Press(&elsewhere, Qt::Key_Escape);
    EXPECT_FALSE(s.Help.ContextHelpMode);
    EXPECT_FALSE(HelpCursorShown());

    Press(&elsewhere, Qt::Key_F1, Qt::ShiftModifier);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&elsewhere, &right);
    EXPECT_FALSE(s.Help.ContextHelpMode);
    EXPECT_FALSE(HelpCursorShown());

    // The Help menu open with About highlighted: F1 opens About's topic and closes the menu.
    frame->show();
    // Help is the last menu of the bar.
    QMenu* menu = frame->menuBar()->actions().back()->menu();
    // popup returns at once, where exec would wait for a choice and block the test.
    menu->popup(frame->mapToGlobal(QPoint(10, 10)));
    menu->setActiveAction(frame->Action(CommandId::About));
    // F1 needs an open menu with a highlighted item; without it the press below would test
    // something else.
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    Press(menu, Qt::Key_F1);
    EXPECT_FALSE(menu->isVisible());
    // The frame's children are tried with dynamic_cast one by one, and the size check that follows
    // shows that exactly one help window was opened.
    const std::vector<HelpWindow*> windows = [&] {
        std::vector<HelpWindow*> out;
        for (QWidget* w : frame->findChildren<QWidget*>())
            if (auto* h = dynamic_cast<HelpWindow*>(w)) out.push_back(h);
        return out;
    }();
    ASSERT_EQ(windows.size(), 1u);
    // 2009 is the topic of the highlighted About item, so F1 looked at the item and didn't just
    // open the contents.
    EXPECT_EQ(windows[0]->Browser()->source(), QUrl("help:2009"));
    EXPECT_FALSE(s.Help.ContextHelpMode);
    windows[0]->close();
    frame->hide();
}

} // namespace
} // namespace zorbix
