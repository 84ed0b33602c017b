// What the widgets add to the window as a person uses it: lines selected with the mouse and Shift
// with the keys and copied, the context menu, the desktop's shortcuts beside the table's, Right on
// a line that is no jump, F3 and the text of the Find dialog, Enter in a list, Escape in the help
// window, and a hint that goes when the listing moves.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "commands/command_table.h"
#include "commands/file_commands.h"
#include "gui/find_dialog.h"
#include "gui/reference_list_dialog.h"
#include "gui/sdi_dec_frame.h"
#include "gui/status_label.h"
#include "gui/zorbix_window.h"
#include "support/load_helper.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/selection.h"

namespace zorbix {
namespace {

// A raw file of nops with a short jump into the code at 0x20, shown in an active frame.
class InUse : public testing::Test {
  protected:
    void SetUp() override {
        std::vector<unsigned char> code(0x3000, 0x90);
        code[0x20] = 0xEB; // jmp short to 0x40
        code[0x21] = 0x1E;
        Host.DialogEntries.push_back(RawBinaryDialogData{"0", false});
        const std::string path = Dir.Write("code.bin", code);
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        OpenStartFile(Context, path);
        ASSERT_TRUE(State->View.ListingShown);
        View = Window.View();
        View->ShowTopLine();
        View->setFocus();
        Window.RefreshEnablers(); // as the idle pass after a command does
        QCoreApplication::processEvents();
    }
    // A key as the application hands it to the view (the routing has tests of its own).
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        View->HandleKey(QKeyEvent(QEvent::KeyPress, key, modifiers));
        QTest::keyClick(View, static_cast<Qt::Key>(key), modifiers); // and its own handling after
    }
    // The row's y in the view for a listing line on the screen.
    int RowOf(std::uint32_t line) {
        View->viewport()->repaint();
        for (int y = 0; y < View->viewport()->height(); y += static_cast<int>(State->View.LineHeight))
            if (View->LineAt(y) == line) return y + 2;
        ADD_FAILURE() << "line " << line << " is not on the screen";
        return 0;
    }
    std::uint32_t LineOf(const std::string& start) {
        for (std::uint32_t n = 0; n < State->Listing.LineCount; ++n)
            if (test::LineText(State->Listing, n).rfind(start, 0) == 0) return n;
        ADD_FAILURE() << start;
        return 0;
    }

    test::TempDir Dir;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    test::ScriptedHost Host;
    CommandContext Context{*State, Host};
    SDIDecFrame Window{Context};
    zorbixWindow* View = nullptr;
};

TEST_F(InUse, TheMouseAndShiftSelectLinesAndCtrlCCopiesThemAsTheyStand) {
    QWidget* rows = View->viewport();
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, QPoint(40, RowOf(3)));
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, RowOf(5)));
    EXPECT_EQ(FirstSelected(State->View.Selection), 3u);
    EXPECT_EQ(LastSelected(State->View.Selection), 5u);
    QTest::keyClick(View, Qt::Key_C, Qt::ControlModifier);
    std::string expected;
    for (std::uint32_t n = 3; n <= 5; ++n)
        expected += test::LineText(State->Listing, n) + "\n";
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);

    // A drag from one row to another; Shift+Down takes the selection on by a line.
    QTest::mousePress(rows, Qt::LeftButton, Qt::NoModifier, QPoint(40, RowOf(8)));
    QMouseEvent drag(QEvent::MouseMove, QPointF(40, RowOf(6)), rows->mapToGlobal(QPointF(40, RowOf(6))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rows, &drag);
    QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, QPoint(40, RowOf(6)));
    EXPECT_EQ(FirstSelected(State->View.Selection), 6u);
    EXPECT_EQ(LastSelected(State->View.Selection), 8u);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(FirstSelected(State->View.Selection), 7u); // the moving end was 6
    EXPECT_EQ(LastSelected(State->View.Selection), 8u);
    QTest::keyClick(View, Qt::Key_Escape);
    EXPECT_FALSE(State->View.Selection.Any);
}

TEST_F(InUse, TheContextMenuCopiesTheAddressAndFollowsTheJumpOnItsLine) {
    const std::uint32_t jump = LineOf(":00000020 EB1E");
    State->View.TopLine = jump - 2;
    View->ShowTopLine();
    const int y = RowOf(jump);
    std::vector<std::string> items;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (off)"));
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, y), View->viewport()->mapToGlobal(QPoint(40, y)));
    QCoreApplication::sendEvent(View->viewport(), &event);
    EXPECT_EQ(items, (std::vector<std::string>{"&Copy", "Copy &Address", "Execute &Jump", "Execute C&all (off)",
                                               "Goto Code &Location\tF10", "&Find Text"}));
    EXPECT_TRUE(IsSelected(State->View.Selection, jump));

    // Its items, chosen: the address to the clipboard, then the jump followed from its line.
    for (const char* choice : {"Copy &Address", "Execute &Jump"}) {
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions())
                if (a->text() == choice) a->trigger();
            menu->close();
        });
        QCoreApplication::sendEvent(View->viewport(), &event);
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "00000020");
    EXPECT_EQ(test::LineText(State->Listing, State->View.TopLine).substr(0, 9), ":00000040");
    ASSERT_TRUE(State->Navigation.JumpBack);
    EXPECT_EQ(*State->Navigation.JumpBack, jump); // Left comes back to the line clicked
}

TEST_F(InUse, TheDesktopsShortcutsRunTheirCommandsAndTheMenusShowTheKeys) {
    const struct {
        QKeySequence Key;
        CommandId Id;
    } keys[] = {{QKeySequence("Ctrl+O"), CommandId::Open},
                {QKeySequence("Ctrl+S"), CommandId::SaveText},
                {QKeySequence("Ctrl+F"), CommandId::FindText},
                {QKeySequence("Ctrl+P"), CommandId::Print},
                {QKeySequence("Ctrl+G"), CommandId::GotoCodeLocation},
                {QKeySequence("F10"), CommandId::GotoCodeLocation}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Key.toString().toStdString());
        EXPECT_TRUE(Window.Action(k.Id)->shortcuts().contains(k.Key));
    }
    // The table's key is the one the menu shows where it has one; the help keys show beside theirs.
    EXPECT_EQ(Window.Action(CommandId::GotoCodeLocation)->shortcut(), QKeySequence("F10"));
    EXPECT_EQ(Window.Action(CommandId::Open)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(Window.Action(CommandId::HelpContents)->text(), "&Contents\tF1");
    EXPECT_EQ(Window.Action(CommandId::ContextHelp)->text(), "Context &Help\tShift+F1");
    EXPECT_TRUE(Window.Action(CommandId::HelpContents)->shortcuts().isEmpty()); // F1 is the help's own

    // Ctrl+G opens the dialog of Goto Code Location: the scripted host counts it.
    QTest::keyClick(View, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(Host.LineDialogsShown.size(), 1u);
    QTest::keyClick(View, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(State->Navigation.Find.FindDialogOpen);
}

TEST_F(InUse, RightOnALineThatIsNoJumpNeitherJumpsNorMovesTheRowsSideways) {
    QScrollBar* sideways = View->horizontalScrollBar();
    for (int i = 0; i < 5; ++i)
        Key(Qt::Key_Right);
    EXPECT_EQ(sideways->value(), 0);
    EXPECT_EQ(State->View.Sideways, 0u);
    EXPECT_EQ(State->View.TopLine, 0u);
    sideways->setValue(120); // the bar itself still moves them
    EXPECT_EQ(State->View.Sideways, 120u);
}

TEST_F(InUse, AHintGoesWhenTheListingMoves) {
    QStatusTipEvent tip("Finds the Next Match");
    QCoreApplication::sendEvent(&Window, &tip);
    EXPECT_EQ(Window.statusBar()->currentMessage(), "Finds the Next Match");
    Key(Qt::Key_Down);
    EXPECT_EQ(Window.statusBar()->currentMessage(), "");
    EXPECT_TRUE(Window.StatusLabel()->isVisible());
    QCoreApplication::sendEvent(&Window, &tip);
    Window.Trigger(CommandId::GotoCodeStart); // a command runs
    EXPECT_EQ(Window.statusBar()->currentMessage(), "");
}

TEST(FindDialogKeys, ItOpensWithItsTextSelectedTabsInItsOrderAndF3FindsNext) {
    FindDialog dialog(nullptr, FindDialogData{"call", false, true});
    int sent = 0;
    dialog.OnFindNext = [&](const FindDialogData&) { ++sent; };
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.TextEdit());
    EXPECT_EQ(dialog.TextEdit()->selectedText(), "call");
    QTest::keyClicks(dialog.TextEdit(), "jmp"); // typing replaces the old text
    EXPECT_EQ(dialog.TextEdit()->text(), "jmp");
    QTest::keyClick(dialog.TextEdit(), Qt::Key_F3);
    EXPECT_EQ(sent, 1);
    std::vector<QWidget*> order{dialog.TextEdit()};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget());
    }
    // The text, the box, the directions (one stop), the buttons, and round to the text.
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[1], dialog.MatchCaseBox());
    EXPECT_TRUE(order[2] == dialog.UpButton() || order[2] == dialog.DownButton());
    EXPECT_EQ(order[3], dialog.FindNextButton());
    ASSERT_NE(qobject_cast<QPushButton*>(order[4]), nullptr);
    EXPECT_EQ(qobject_cast<QPushButton*>(order[4])->text(), "Cancel");
    EXPECT_EQ(order[5], dialog.TextEdit());
}

TEST(ListWindowKeys, EnterOnAnEntryDoesWhatADoubleClickDoes) {
    ListWindowData data{ListWindow::Imports, "Imports", "", {"first", "second", "third"}};
    ImportDialog dialog(nullptr, data);
    std::vector<int> rows;
    dialog.OnDoubleClicked = [&](int row) { rows.push_back(row); };
    dialog.show();
    dialog.List()->setFocus();
    dialog.List()->setCurrentRow(2);
    QTest::keyClick(dialog.List(), Qt::Key_Return);
    dialog.List()->setCurrentRow(1);
    QTest::keyClick(dialog.List(), Qt::Key_Enter);
    EXPECT_EQ(rows, (std::vector<int>{2, 1}));
    EXPECT_TRUE(dialog.isVisible()); // Enter is no close of the window
}

} // namespace
} // namespace zorbix
