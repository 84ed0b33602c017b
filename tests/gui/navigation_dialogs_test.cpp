// What the navigation and search windows add: each dialog's data transfer, the Find dialog's
// button and closing, the lists' rows, and the Qt host keeping one window of each kind.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "gui/find_dialog.h"
#include "gui/goto_dialogs.h"
#include "gui/qt_host.h"
#include "gui/reference_list_dialog.h"
#include "gui/sdi_dec_frame.h"
#include "support/scripted_host.h"

namespace zorbix {
namespace {

// Searches the whole widget tree and compares the exact text, so "OK" would not match "&OK".
// Returns nullptr when nothing fits, which is why callers assert on it before clicking.
QPushButton* Button(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

bool HasLabel(QWidget& w, const QString& text) {
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text() == text) return true;
    return false;
}

// Two dialogs open on the same struct in turn: the first is rejected, the second accepted. Only
// the accepted one may write back.
TEST(GotoDialogs, GotoPageTransfersItsSixCharacters) {
    GotoPageData data{"   4"};
    {
        GotoPageDialog dialog(nullptr, data);
        EXPECT_EQ(dialog.windowTitle(), "Goto Page");
        EXPECT_TRUE(HasLabel(dialog, "Page #"));
        EXPECT_EQ(dialog.Edit(0)->text(), "   4");
        EXPECT_EQ(dialog.Edit(0)->maxLength(), 6);
        dialog.Edit(0)->setText("12");
        // The edit already holds "12" here, so PageText staying "   4" below shows that typing
        // alone writes nothing into data.
        dialog.reject();
    }
    EXPECT_EQ(data.PageText, "   4");
    {
        GotoPageDialog dialog(nullptr, data);
        // setText obeys maxLength too: of the eight characters the first six stay, and 123456 is
        // what OK passes on.
        dialog.Edit(0)->setText("12345678");
        ASSERT_NE(Button(dialog, "OK"), nullptr);
        Button(dialog, "OK")->click();
    }
    EXPECT_EQ(data.PageText, "123456");
}

TEST(GotoDialogs, GotoCodeLocation32TransfersItsHexAddress) {
    GotoLineData data{"00401000"};
    GotoLineDialog dialog(nullptr, data);
    EXPECT_EQ(dialog.windowTitle(), "Goto Code Location (32 Bit)");
    EXPECT_TRUE(HasLabel(dialog, "Code Offset (Hex)"));
    EXPECT_EQ(dialog.Edit(0)->maxLength(), 8);
    EXPECT_EQ(dialog.Edit(0)->text(), "00401000");
    dialog.Edit(0)->setText("4014b5");
    // Accepting copies the text back at once, while the dialog still exists, and as typed: neither
    // padded to eight digits nor changed to upper case.
    dialog.accept();
    EXPECT_EQ(data.OffsetText, "4014b5");
}

TEST(GotoDialogs, GotoCodeLocation64TakesSixteenDigits) {
    // The second member chooses the 64-bit form, which changes the title and raises the limit from
    // 8 to 16 characters.
    GotoLineData data{"0000000140001000", true};
    GotoLineDialog dialog(nullptr, data);
    EXPECT_EQ(dialog.windowTitle(), "Goto Code Location (64 Bit)");
    EXPECT_EQ(dialog.Edit(0)->maxLength(), 16);
    EXPECT_EQ(dialog.Edit(0)->text(), "0000000140001000");
    dialog.Edit(0)->setText("00000001400014D0");
    dialog.accept();
    EXPECT_EQ(data.OffsetText, "00000001400014D0");
}

TEST(GotoDialogs, GotoCodeLocation16TransfersOffsetThenSegment) {
    // Both fields are strings, so a mix-up would still compile. The different values 0010 and
    // 0002, then 1F and 3, reveal swapped edits in either direction.
    GotoNELineData data{"0010", "0002"};
    GotoNELineDialog dialog(nullptr, data);
    EXPECT_EQ(dialog.windowTitle(), "Goto Code Location (16 Bit)");
    EXPECT_TRUE(HasLabel(dialog, "Code Offset (Hex)"));
    EXPECT_TRUE(HasLabel(dialog, "Code Seg (Decimal)"));
    EXPECT_EQ(dialog.Edit(0)->text(), "0010");
    EXPECT_EQ(dialog.Edit(1)->text(), "0002");
    EXPECT_EQ(dialog.Edit(0)->maxLength(), 4);
    EXPECT_EQ(dialog.Edit(1)->maxLength(), 4);
    dialog.Edit(0)->setText("1F");
    dialog.Edit(1)->setText("3");
    dialog.accept();
    EXPECT_EQ(data.OffsetText, "1F");
    EXPECT_EQ(data.SegmentText, "3");
}

TEST(FindDialogWindow, SendsItsDataOnFindNextAndOnceOnClosing) {
    // The members are the text, match case and down, so {"call", true, false} must tick the box
    // and select Up.
    FindDialog dialog(nullptr, FindDialogData{"call", true, false});
    std::vector<FindDialogData> sent, closed;
    dialog.OnFindNext = [&](const FindDialogData& d) { sent.push_back(d); };
    dialog.OnClosing = [&] { closed.push_back(dialog.Data()); };
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.TextEdit()->text(), "call");
    EXPECT_EQ(dialog.TextEdit()->maxLength(), 80);
    EXPECT_TRUE(dialog.MatchCaseBox()->isChecked());
    EXPECT_TRUE(dialog.UpButton()->isChecked());
    // An empty search text disables Find Next. The setText below has to enable it again, since
    // click() on a disabled button sends nothing.
    dialog.TextEdit()->clear();
    EXPECT_FALSE(dialog.FindNextButton()->isEnabled());
    dialog.TextEdit()->setText("jmp");
    dialog.DownButton()->setChecked(true);
    dialog.MatchCaseBox()->setChecked(false);
    EXPECT_TRUE(dialog.FindNextButton()->isEnabled());
    dialog.FindNextButton()->click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Text, "jmp");
    EXPECT_FALSE(sent[0].MatchCase);
    EXPECT_TRUE(sent[0].Down);
    // Rejecting and then closing ends the dialog twice, yet OnClosing may report only the first.
    dialog.show();
    dialog.reject(); // Escape
    dialog.close();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].Text, "jmp");
}

TEST(ListWindows, ShowTheEntriesInTheCoresOrderAndReportRowsAndClosing) {
    // These entries are in no sorted order, with or without regard to case, so a list that sorted
    // itself would fail the item checks.
    ListWindowData data{ListWindow::Exports,
                        "Orlenix Alphabetical List of Exported Functions",
                        "To Search Disassembly for Function, Double Click on Text",
                        {"beta", "Alpha", "alpha"}};
    ExportDialog dialog(nullptr, data);
    std::vector<int> rows;
    int closings = 0;
    dialog.OnDoubleClicked = [&](int row) { rows.push_back(row); };
    dialog.OnClosing = [&] { ++closings; };
    EXPECT_EQ(dialog.windowTitle(), "Orlenix Alphabetical List of Exported Functions");
    EXPECT_TRUE(HasLabel(dialog, "To Search Disassembly for Function, Double Click on Text"));
    ASSERT_EQ(dialog.List()->count(), 3);
    EXPECT_EQ(dialog.List()->item(0)->text(), "beta");
    EXPECT_EQ(dialog.List()->item(2)->text(), "alpha");
    // The signal is emitted directly, as no mouse event is needed to test the route from item to
    // row: item 1 must arrive as row 1.
    emit dialog.List()->itemDoubleClicked(dialog.List()->item(1));
    EXPECT_EQ(rows, std::vector<int>{1});
    ASSERT_NE(Button(dialog, "Close"), nullptr);
    Button(dialog, "Close")->click();
    dialog.close();
    EXPECT_EQ(closings, 1);
}

TEST(ListWindows, TheQtHostKeepsOneOfEachAndClosesThemWithoutAReport) {
    auto state = std::make_unique<DisassemblyState>();
    test::ScriptedHost scripted;
    CommandContext context{*state, scripted};
    SDIDecFrame frame(context);
    QtHost host;
    host.Attach(&frame);
    host.ShowListWindow({ListWindow::Imports, "one", "", {"a"}});
    // A second request for an open kind leaves the first window in place, so the title stays
    // "one".
    host.ShowListWindow({ListWindow::Imports, "two", "", {"b"}});
    ASSERT_NE(host.OpenListWindow(ListWindow::Imports), nullptr);
    EXPECT_EQ(host.OpenListWindow(ListWindow::Imports)->windowTitle(), "one");
    EXPECT_EQ(host.OpenListWindow(ListWindow::Strings), nullptr);
    // Set by hand in the core's place, so that a flag wrongly cleared by CloseListWindow would
    // show.
    state->Navigation.Lists.Imports.Open = true;
    host.CloseListWindow(ListWindow::Imports);
    EXPECT_EQ(host.OpenListWindow(ListWindow::Imports), nullptr);
    EXPECT_TRUE(state->Navigation.Lists.Imports.Open) << "the core closed it and clears its own flag";

    host.ShowFindDialog({"text", false, true});
    ASSERT_NE(host.OpenFindDialog(), nullptr);
    host.FindDialogCaption("Text Found on Line: 12");
    EXPECT_EQ(host.OpenFindDialog()->windowTitle(), "Text Found on Line: 12");
    // Here the flag must fall: a close by the user, unlike one by the core, is reported back to
    // the state.
    state->Navigation.Find.FindDialogOpen = true;
    host.OpenFindDialog()->close(); // the user closes it
    EXPECT_FALSE(state->Navigation.Find.FindDialogOpen);
    host.Attach(nullptr);
}

} // namespace
} // namespace zorbix
