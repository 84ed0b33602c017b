// What the widgets add: menus, toolbar and shortcuts built from the command table, and the data
// transfer of the raw-binary dialog.
#include <gtest/gtest.h>

#include <set>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include "commands/command_layout.h"
#include "commands/command_table.h"
#include "commands/file_commands.h"
#include "fixtures/pe_builder.h"
#include "gui/binary_file_dialog.h"
#include "gui/qt_host.h"
#include "gui/sdi_dec_frame.h"
#include "gui/status_label.h"
#include "gui/zorbix_window.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/navigation.h"

namespace zorbix {
namespace {

// Each member is built from those above it, so their order must stay: the context needs the state
// and the host, and the window needs the context. Destruction runs the other way, which takes the
// window down while all it refers to still exists.
class Frame : public testing::Test {
  protected:
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    test::ScriptedHost Host;
    CommandContext Context{*State, Host};
    SDIDecFrame Window{Context};
};

// Walks the menu bar and the layout side by side, by position. The sizes are asserted before each
// loop because the same index is used in both lists.
TEST_F(Frame, MenusCarryTheTableTextsKeysAndHints) {
    EXPECT_EQ(Window.windowTitle(), "Halvex Orlenix Ver 5.4 Windows Program Disassembler");
    EXPECT_EQ(Window.pos(), QPoint(100, 100));
    EXPECT_EQ(Window.size(), QSize(600, 400));
    const QList<QAction*> menus = Window.menuBar()->actions();
    const auto layout = MenuBarLayout();
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(layout.size()));
    for (std::size_t m = 0; m < layout.size(); ++m) {
        EXPECT_EQ(menus[m]->text(), layout[m].Title);
        const QList<QAction*> items = menus[m]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(layout[m].Items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const CommandId id = layout[m].Items[i];
            // A separator takes up a place in the layout but has no command behind it, so it must
            // skip the lookups below.
            if (id == Separator) {
                EXPECT_TRUE(items[i]->isSeparator());
                continue;
            }
            // Compares pointers, not texts: the menu holds the very action that Action gives for
            // the command. The toolbar test asks the same of its buttons, so enabling a command
            // once changes both places.
            EXPECT_EQ(items[i], Window.Action(id));
            EXPECT_EQ(items[i]->statusTip().toStdString(), FindCommand(id)->Hint);
        }
    }
    // Qt shows what follows the tab in the menu's key column. That part is only text; the keys
    // that really work are checked from the shortcuts below.
    EXPECT_EQ(Window.Action(CommandId::FindNext)->text(), "Find &Next\tF3");
    EXPECT_EQ(Window.Action(CommandId::Exit)->text(), "E&xit\tAlt+F4");
    const std::pair<CommandId, const char*> keys[] = {
        {CommandId::FindNext, "F3"},          {CommandId::ReturnFromJump, "Left"}, {CommandId::ExecuteJump, "Right"},
        {CommandId::GotoCodeStart, "F7"},     {CommandId::GotoEntryPoint, "F8"},   {CommandId::GotoPage, "F9"},
        {CommandId::GotoCodeLocation, "F10"}, {CommandId::Exit, "Alt+F4"},
    };
    for (const auto& [id, key] : keys)
        EXPECT_EQ(Window.Action(id)->shortcut(), QKeySequence(key)) << key;
}

TEST_F(Frame, ToolbarHasTwentyOneButtonsInTableOrderWithSixPixelSpacers) {
    const QList<QAction*> items = Window.ToolBar()->actions();
    const auto layout = ToolbarLayout();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(layout.size()));
    int buttons = 0;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] == Separator) {
            // The gap is a widget of its own in the toolbar, not a Qt separator. Its smallest and
            // largest widths are equal, which holds it at 6 pixels whatever the toolbar's size.
            QWidget* spacer = Window.ToolBar()->widgetForAction(items[i]);
            ASSERT_NE(spacer, nullptr);
            EXPECT_EQ(spacer->minimumWidth(), 6);
            EXPECT_EQ(spacer->maximumWidth(), 6);
            continue;
        }
        ++buttons;
        EXPECT_EQ(items[i], Window.Action(layout[i]));
        EXPECT_FALSE(items[i]->icon().isNull());
    }
    // The loop compares the toolbar with the table and would pass for a table of any length; this
    // number fixes how many commands it must hold.
    EXPECT_EQ(buttons, 21);
}

// A disabled button's picture is grey and light, whatever the colours of its enabled one.
TEST_F(Frame, DisabledToolbarPicturesArePlainlyGrey) {
    // Counts the pictures with at least one clearly coloured pixel when enabled.
    int coloured = 0;
    for (CommandId id : ToolbarLayout()) {
        if (id == Separator) continue;
        SCOPED_TRACE(static_cast<int>(id));
        const QIcon icon = Window.Action(id)->icon();
        // Both pictures are brought to the same size and pixel format so that they can be compared
        // pixel by pixel.
        const QImage on = icon.pixmap(16, 16, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage off = icon.pixmap(16, 16, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(on.size(), off.size());
        bool colour = false;
        int drawn = 0;
        for (int y = 0; y < off.height(); ++y) {
            for (int x = 0; x < off.width(); ++x) {
                const QColor a = on.pixelColor(x, y), b = off.pixelColor(x, y);
                // Equal alpha everywhere means that the disabled picture keeps the shape of the
                // enabled one and changes only its colours.
                EXPECT_EQ(b.alpha(), a.alpha());
                // A fully transparent pixel shows no colour, so its stored value must not count.
                if (b.alpha() == 0) continue;
                ++drawn;
                EXPECT_TRUE(b.red() == b.green() && b.green() == b.blue()) << x << "," << y;
                // (the faint edge pixels lose precision to the alpha)
                if (b.alpha() >= 128) {
                    // Lightness runs from 0 to 255 and equals the common value of a grey pixel, so
                    // 145, 145, 145 just passes and 144, 144, 144 fails.
                    EXPECT_GE(b.lightness(), 145) << x << "," << y;
                }
                // Looks at a, the enabled picture: a single pixel with a saturation above 60 out
                // of 255 is enough to count it as coloured.
                colour = colour || a.hslSaturation() > 60;
            }
        }
        // An empty picture would pass every pixel check above without one being made.
        EXPECT_GT(drawn, 0);
        coloured += colour;
    }
    // If the enabled pictures were grey already, the check of the disabled ones would prove
    // little. The bound leaves room for a few pictures with hardly any colour.
    EXPECT_GE(coloured, 15); // the enabled pictures have their colours
}

TEST_F(Frame, OnlyTheOpenCommandsExitPrintingAndHelpStartEnabledAndTheStatusAsksForAFile) {
    using enum CommandId;
    const std::set<CommandId> atStart = {Open,         OpenProject,  Exit,       Print,       PrintSetup,
                                         PrintPreview, HelpContents, HelpOnHelp, ContextHelp, About};
    // Goes through the whole table and compares both ways, so a command outside the set that
    // starts enabled fails as well as one inside it that starts disabled.
    for (const Command& c : CommandTable())
        EXPECT_EQ(Window.Action(c.Id)->isEnabled(), atStart.contains(c.Id)) << int(c.Id);
    // Reads the full text, since the label may show a shortened one.
    EXPECT_EQ(Window.StatusLabel()->FullText(), "Select a File for Disassembly");
}

TEST(BinaryDialog, TransfersTheOffsetTextAndTheCheckBox) {
    RawBinaryDialogData data{"00000000", true};
    {
        BinaryFileDialog dialog(nullptr, data);
        EXPECT_EQ(dialog.windowTitle(), "Binary File Disassembler");
        EXPECT_EQ(dialog.OffsetEdit()->text(), "00000000");
        EXPECT_EQ(dialog.OffsetEdit()->maxLength(), 8);
        EXPECT_TRUE(dialog.SixteenBitBox()->isChecked());
        EXPECT_EQ(dialog.SixteenBitBox()->text(), "Check For 16 Bit Disassembly");
        // Both fields are changed before the dialog is rejected, so the checks after the block
        // show that edits reach the data on acceptance only.
        dialog.OffsetEdit()->setText("1A2B3C4D5E");
        dialog.SixteenBitBox()->setChecked(false);
        dialog.reject();
    }
    EXPECT_EQ(data.OffsetText, "00000000"); // Cancel keeps the data
    EXPECT_TRUE(data.Check16Bit);
    {
        BinaryFileDialog dialog(nullptr, data);
        dialog.OffsetEdit()->setText("1A2B3C4D5E"); // the edit takes 8 characters
        dialog.SixteenBitBox()->setChecked(false);
        // The button is found by its text. If none says OK the pointer stays null, and the
        // assertion stops the test before the click.
        QPushButton* ok = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK") ok = b;
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        // Clicks the button instead of calling accept, so the button's connection is tested along
        // with the transfer.
        ok->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Ten characters were set and the first eight remain: the limit cuts the end off, "5E", and
    // not the beginning.
    EXPECT_EQ(data.OffsetText, "1A2B3C4D");
    EXPECT_FALSE(data.Check16Bit);
}

} // namespace
} // namespace zorbix

namespace zorbix {
namespace {

// A listing loaded into a frame that has been laid out at its start size.
class LoadedView : public testing::Test {
  protected:
    // The order matters. The answer to the raw-binary dialog is queued before the open that asks
    // for it, and the window is shown and its events processed first, so that the view has its
    // real size when the listing arrives.
    void SetUp() override {
        Host.DialogEntries.push_back(RawBinaryDialogData{"0", false});
        // 0x3000 is 12,288 bytes of the one-byte NOP, which makes a listing far longer than the
        // screen.
        const std::string path = Dir.Write("code.bin", std::vector<unsigned char>(0x3000, 0x90));
        Window.show();
        QCoreApplication::processEvents();
        OpenStartFile(Context, path);
        // A failed assertion in SetUp makes GoogleTest skip the test body, so no test runs with
        // View still null.
        ASSERT_TRUE(State->View.ListingShown);
        View = Window.View();
        View->ShowTopLine();
    }
    // Calls the view's key handler directly, so the tests depend neither on the keyboard focus nor
    // on the application's key routing.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        View->HandleKey(QKeyEvent(QEvent::KeyPress, key, modifiers));
    }
    // Declared first and so destroyed last: the folder with the loaded file outlives the state and
    // the window.
    test::TempDir Dir;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    test::ScriptedHost Host;
    CommandContext Context{*State, Host};
    SDIDecFrame Window{Context};
    // Points into Window, which owns the view; it is null until SetUp has loaded the listing.
    zorbixWindow* View = nullptr;
};

TEST_F(LoadedView, KeysAndBarActionsMoveTopLineAndTheBarFollows) {
    const ViewState& v = State->View;
    QScrollBar* bar = View->verticalScrollBar();
    // Whole rows only: a viewport 250 pixels high with rows of 16 holds 15 lines, and the 10
    // pixels left over don't count.
    EXPECT_EQ(v.LinesPerScreen, static_cast<std::uint32_t>(View->viewport()->height()) / v.LineHeight);
    // At the bar's maximum the last screenful starts, so the bar can't scroll past the end of the
    // listing.
    EXPECT_EQ(bar->maximum(), static_cast<int>(State->Listing.LineCount - v.LinesPerScreen));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(v.TopLine, v.LinesPerScreen - 2); // the separator of line 0 took a row
    EXPECT_EQ(bar->value(), static_cast<int>(v.TopLine));
    Key(Qt::Key_Home);
    EXPECT_EQ(v.TopLine, 0u);
    // triggerAction takes the route of a click on the bar, where setting a value would leave out
    // the action itself.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v.TopLine, 1u);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(v.TopLine, State->Listing.LineCount - v.LinesPerScreen);
    EXPECT_EQ(bar->value(), bar->maximum());
    Key(Qt::Key_End);
    // The End key stops 100 lines short of the place the bar's maximum leads to. With 12,000 lines
    // and 20 rows the bar reaches 11,980 and the key 11,880.
    EXPECT_EQ(v.TopLine, State->Listing.LineCount - v.LinesPerScreen - 100);
    EXPECT_EQ(bar->value(), static_cast<int>(v.TopLine));
}

TEST_F(LoadedView, APaintShowsThePagesInTheStatusBar) {
    // repaint paints at once, where update would wait for the event loop, so the status text is
    // there for the next line. The paint itself is what writes it.
    View->viewport()->repaint();
    EXPECT_TRUE(Window.StatusLabel()->FullText().startsWith("Pg 1 of "))
        << Window.StatusLabel()->FullText().toStdString();
    EXPECT_TRUE(Window.StatusLabel()->FullText().endsWith(" File:code.bin"));
}

} // namespace
} // namespace zorbix

namespace zorbix {
namespace {

// A status text too long for the bar loses characters from the middle of the file name only.
TEST(StatusField, ALongTextShortensItsFileNameNeverItsHead) {
    StatusLabel label("");
    const QString head = "Pg 3327 of 3421  Code Data @:00000000004D8200 @Offset 000D7600h in File:";
    const QString name = "a-program-with-a-rather-long-name-indeed.exe";
    // Leaves room for the head, a short name and 40 pixels more. The long name can't fit whole,
    // but the head and the ".exe" can, which is what the checks below rely on.
    label.resize(label.fontMetrics().horizontalAdvance(head + "a-program.exe") + 40, 20);
    label.show();
    // The second argument says how many characters at the end may be shortened, here the file
    // name; everything before them must stay.
    label.Show(head + name, static_cast<int>(name.size()));
    EXPECT_EQ(label.FullText(), head + name);
    EXPECT_TRUE(label.text().startsWith(head)) << label.text().toStdString();
    EXPECT_TRUE(label.text().endsWith(".exe")) << label.text().toStdString();
    EXPECT_LT(label.text().size(), (head + name).size());
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.width());
    // Resizing alone brings the whole text back, without another Show, so the label has to work
    // from the full text and not from the shortened one.
    label.resize(2000, 20); // room again: the whole text
    EXPECT_EQ(label.text().toStdString(), (head + name).toStdString());
    label.Show("Loading File " + name); // a text without a tail to shorten stays whole
    EXPECT_EQ(label.text().toStdString(), ("Loading File " + name).toStdString());
}

} // namespace
} // namespace zorbix

namespace zorbix {
namespace {

// A 64-bit listing in the frame at its start size, its top line a code line across a page start
// (the longest status text, with page numbers of four digits): the pages, the address and the
// file offset show whole, and the file name gives way.
TEST(StatusField, TheStartSizeShowsTheAddressOfA64BitListingWhole) {
    fixtures::PeImage image;
    image.Pe32Plus = true;
    // An image base above 4 GB needs the long addresses: code at RVA 0x1000 lands at 0x140001000.
    image.ImageBase = 0x140000000;
    image.EntryPointRva = 0x1000;
    // 0x10000 bytes of the one-byte NOP are 65,536 instructions, enough to bring the page numbers
    // to four digits.
    image.Sections.push_back({".text", 0x1000, fixtures::PeCode, fixtures::Bytes(0x10000, 0x90)});
    test::TempDir dir;
    const std::vector<std::uint8_t> bytes = fixtures::BuildPe(image);
    const std::string path =
        dir.Write("a-program-of-nothing-but-nops-with-a-rather-long-name.exe", {bytes.begin(), bytes.end()});
    auto s = std::make_unique<DisassemblyState>();
    test::ScriptedHost host;
    CommandContext c{*s, host};
    SDIDecFrame window(c);
    window.show();
    QCoreApplication::processEvents();
    OpenStartFile(c, path);
    ASSERT_TRUE(s->View.ListingShown);
    zorbixWindow* view = window.View();
    StatusLabel* label = window.StatusLabel();
    int checked = 0;
    // Near the end, where the page numbers have four digits.
    for (std::uint32_t top = s->Listing.LineCount - 3 * s->View.LinesPerPage; top < s->Listing.LineCount && checked < 3;
         ++top) {
        MoveTopLine(s->View, s->Listing, top);
        view->viewport()->repaint();
        const QString full = label->FullText();
        // Only a top line in code whose screen spans two pages gives the longest text; the others
        // are passed over. The loop ends after three that qualify.
        if (!full.contains(" Code Data @:") || !full.contains(" and ")) continue;
        ++checked;
        const QString head = full.left(full.indexOf(" in File:"));
        EXPECT_TRUE(label->text().startsWith(head)) << label->text().toStdString();
        // Measures against the contents rectangle, since a frame or margin makes it narrower than
        // the label.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
    }
    // Without this count a run in which every line was passed over would succeed without checking
    // anything.
    EXPECT_EQ(checked, 3);
}

} // namespace
} // namespace zorbix
