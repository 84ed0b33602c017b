// Show Dialog's window: the test program's dialogs drawn with a widget of the matching class for
// each control, found by its id where the layout puts it, disabled; pointing and double-clicking
// report the control under the pointer.
#include "gui/drawn_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolTip>
#include <map>

#include "analysis/resource_test_support.h"
#include "view/dialog_layout.h"

namespace zorbix {
namespace {

// The widget class each keyword of the .rc file is drawn as.
const char* WidgetClass(const test::RcControl& c) {
    // Built once, on the first call. A keyword missing here makes the at() below throw
    // std::out_of_range, so a new kind of control in the .rc file shows up as a failing test and
    // not as an unchecked class.
    static const std::map<std::string, const char*> classes = {
        {"DEFPUSHBUTTON", "QPushButton"},
        {"PUSHBUTTON", "QPushButton"},
        {"AUTOCHECKBOX", "QCheckBox"},
        {"GROUPBOX", "QGroupBox"},
        {"AUTORADIOBUTTON", "QRadioButton"},
        {"LTEXT", "QLabel"},
        {"EDITTEXT", "QLineEdit"},
        {"LISTBOX", "QListWidget"},
        {"COMBOBOX", "QComboBox"},
        {"SCROLLBAR", "QScrollBar"},
        {"ICON", "QLabel"},
    };
    // CONTROL has no entry in the table because its widget depends on the window class it names.
    // "Edit" gives a QPlainTextEdit where EDITTEXT gives a QLineEdit, and every other class,
    // ZORBIXGAUGE for one, is drawn as a plain label.
    if (c.Keyword == "CONTROL") return c.Class == "Edit" ? "QPlainTextEdit" : "QLabel";
    return classes.at(c.Keyword);
}

// Compares two views of the same dialogs: the .rc source says which controls there should be, and
// the drawing made from the loaded program says where they go. The indexes d and i walk both in
// step, so the source and the loaded set must list dialogs and controls in the same order.
TEST(DrawnDialog, DrawsEveryControlOfTheTestProgramAsItsClassWhereTheLayoutPutsIt) {
    const test::LoadedResources r = test::LoadResources(test::ResourceProgram(false));
    ASSERT_TRUE(r.Loaded);
    const test::RcSource rc = test::ResourceProgramSource();
    for (std::size_t d = 0; d < rc.Dialogs.size(); ++d) {
        SCOPED_TRACE(rc.Dialogs[d].Id);
        const DialogTemplate& t = r.Set.Dialogs[d].Value;
        const DialogBaseUnits units = MeasureDialogTemplateFont(TemplateFont(t));
        // The geometry checks below compare the widgets with this same drawing, so they would
        // still agree if the font measured as zero and everything collapsed. These two bounds rule
        // that out without fixing a size that depends on the installed fonts.
        EXPECT_GT(units.Width, 3);
        EXPECT_GT(units.Height, units.Width);
        const DialogDrawing drawing = LayOutDialog(r.Set, d, units);
        DrawnDialog window(nullptr, drawing);
        EXPECT_EQ(window.windowTitle(), QString::fromStdU16String(drawing.Caption));
        EXPECT_EQ(window.Client()->size(), QSize(drawing.Width, drawing.Height));
        for (std::size_t i = 0; i < rc.Dialogs[d].Controls.size(); ++i) {
            const test::RcControl& c = rc.Dialogs[d].Controls[i];
            const DrawnControl& drawn = drawing.Controls[i];
            SCOPED_TRACE(c.Keyword + " " + std::to_string(c.Id));
            // A list, since several controls of a dialog may share an id; the widget ControlWidget
            // gives for the index has to be one of them. Searching direct children only also
            // proves that each control is a child of the client area itself, which lets its
            // geometry be compared in the client's coordinates.
            const auto found = window.Client()->findChildren<QWidget*>(QString("control-%1").arg(drawn.Id),
                                                                       Qt::FindDirectChildrenOnly);
            ASSERT_FALSE(found.empty());
            QWidget* w = window.ControlWidget(i);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(found.contains(w));
            EXPECT_STREQ(w->metaObject()->className(), WidgetClass(c));
            EXPECT_EQ(w->geometry(), QRect(drawn.X, drawn.Y, drawn.Width, drawn.Height));
            EXPECT_FALSE(w->isEnabled());
        }
    }
    // The texts: mnemonics kept where Qt shows them, dropped from a static's; a custom control's class.
    DrawnDialog about(nullptr, LayOutDialog(r.Set, 0, {6, 13}));
    EXPECT_EQ(about.findChild<QCheckBox*>("control-1001")->text(), "&Verbose");
    EXPECT_EQ(about.findChild<QLabel*>("control-1006")->text(), "Name:");
    EXPECT_EQ(about.findChild<QLabel*>("control-1010")->text(), "ZORBIXGAUGE");
    EXPECT_EQ(about.findChild<QLabel*>("control-1010")->frameShape(), QFrame::Box);
    // Both are QPushButtons, so the class check above can't tell them apart; the default flag is
    // what separates them.
    EXPECT_TRUE(about.findChild<QPushButton*>("control-1")->isDefault());
    EXPECT_FALSE(about.findChild<QPushButton*>("control-2")->isDefault());
}

TEST(DrawnDialog, ADoubleClickReportsTheControlUnderThePointerOrNone) {
    const test::LoadedResources r = test::LoadResources(test::ResourceProgram(false));
    ASSERT_TRUE(r.Loaded);
    const DialogDrawing drawing = LayOutDialog(r.Set, 0, {6, 13});
    DrawnDialog window(nullptr, drawing);
    std::vector<std::optional<std::size_t>> reported;
    // The callback gets an index into drawing.Controls, not a control id: the radio button with id
    // 1002 is reported as 4. No value means that the pointer was over no control.
    window.OnDoubleClicked = [&](std::optional<std::size_t> control) { reported.push_back(control); };
    // The event goes straight to the client area, never to the child widget at that point, so the
    // window has to find the control from the position. sendEvent returns after delivery, so the
    // report is already stored when the next click is sent.
    const auto doubleClick = [&](QPoint at) {
        QMouseEvent e(QEvent::MouseButtonDblClick, at, window.Client()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(window.Client(), &e);
    };
    // This point lies in both the radio button and the group box around it. Index 4 is expected,
    // so the inner control must win over the frame that encloses it.
    const DrawnControl& one = drawing.Controls[4]; // a radio button inside the group box
    ASSERT_EQ(one.Id, 1002u);
    doubleClick(QPoint(one.X + 2, one.Y + 2));
    const DrawnControl& mode = drawing.Controls[3];
    // Two pixels in from the bottom right corner is still the group box but outside its radio
    // buttons, so index 3 is reported.
    doubleClick(QPoint(mode.X + mode.Width - 2, mode.Y + mode.Height - 2));
    // The last pixel column, one row down, is inside the client area but in none of its controls.
    doubleClick(QPoint(drawing.Width - 1, 1));
    EXPECT_EQ(reported, (std::vector<std::optional<std::size_t>>{4, 3, std::nullopt}));
}

TEST(DrawnDialog, PointingAtAControlShowsItsIdAndClass) {
    const test::LoadedResources r = test::LoadResources(test::ResourceProgram(false));
    ASSERT_TRUE(r.Loaded);
    const DialogDrawing drawing = LayOutDialog(r.Set, 0, {6, 13});
    DrawnDialog window(nullptr, drawing);
    window.show();
    // Gives an empty string when no tip is up, so a missing tip fails the comparison.
    const auto point = [&](QPoint at) {
        QHelpEvent e(QEvent::ToolTip, at, window.Client()->mapToGlobal(at));
        QCoreApplication::sendEvent(window.Client(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const DrawnControl& gauge = drawing.Controls[11];
    // Pins the index to the id, so that a reordered test program stops here and not at a puzzling
    // tip text.
    ASSERT_EQ(gauge.Id, 1010u);
    EXPECT_EQ(point(QPoint(gauge.X + 3, gauge.Y + 3)), "Control 1010: ZORBIXGAUGE");
    const DrawnControl& verbose = drawing.Controls[2];
    // The class in the tip is the Windows one, neither the .rc keyword nor the Qt class: the check
    // box here and the group box below both say "Button".
    EXPECT_EQ(point(QPoint(verbose.X + 1, verbose.Y + 1)), "Control 1001: Button");
    const DrawnControl& mode = drawing.Controls[3]; // the group box, where none of its radio buttons is
    EXPECT_EQ(point(QPoint(mode.X + mode.Width - 2, mode.Y + mode.Height - 2)), "Control 1004: Button");
}

} // namespace
} // namespace zorbix
