// What the hex windows add: the rows, caption and button states the core gives, buttons and
// double-clicks forwarded to it, closing by Close or Escape, and the host's open and close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include "commands/command_table.h"
#include "commands/hex_commands.h"
#include "fixtures/pe_builder.h"
#include "gui/hex_dialogs.h"
#include "gui/qt_host.h"
#include "gui/sdi_dec_frame.h"
#include "support/load_helper.h"
#include "support/temp_dir.h"
#include "view/listing_attach.h"
#include "view/navigation.h"

namespace zorbix {
namespace {

using fixtures::Bytes;

// A program with code at 00401000 and a data object of 10,000 bytes at 00402000, loaded and shown
// with its top line on the first code line.
struct Program {
    // Loads through the host given, so the same program serves the tests with a scripted host and
    // the one with the real one.
    explicit Program(Host& host) {
        fixtures::PeImage image;
        image.EntryPointRva = 0x1000;
        image.Sections.push_back({".text", 0x1000, fixtures::PeCode, Bytes(0x100, 0x90)});
        image.Sections.push_back({".data", 0x2000, fixtures::PeData, Bytes(10000, 0x41), 10000, 10000});
        image.Sections.push_back({".rsrc", 0x5000, fixtures::PeData, Bytes(0x800, 0)});
        Load = test::LoadFile(Dir.Write("prog.exe", fixtures::BuildPe(image)), host);
        DisassemblyState& s = *Load.State;
        // Set by hand, since no window has measured a screen for this state; it comes before the
        // listing is attached and the top line moved.
        s.View.LinesPerScreen = 20;
        AttachListing(s.View, s.Listing);
        const std::vector<std::string> lines = test::ListingLines(s.Listing);
        std::uint32_t top = 0;
        // The bound ends the search when no line starts with this address, so the index never runs
        // past the lines.
        while (top < lines.size() && !lines[top].starts_with(":00401000"))
            ++top;
        MoveTopLine(s.View, s.Listing, top);
    }
    // Runs before the members are destroyed, so the state is still there to release. Load then
    // goes before Dir, and the folder is removed last.
    ~Program() { ReleaseAll(*Load.State); }
    test::TempDir Dir;
    test::LoadResult Load;
};

// A window that deletes itself on closing only posts a deferred delete. No event loop runs in
// these tests, so the posted deletes of all objects are carried out here by hand.
void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The frame's windows of one class (they carry no meta-object of their own).
template <typename Window>
std::vector<Window*> WindowsOf(const QWidget& frame) {
    std::vector<Window*> out;
    for (QDialog* d : frame.findChildren<QDialog*>())
        if (auto* w = dynamic_cast<Window*>(d)) out.push_back(w);
    return out;
}

// The scripted host opens no window and only records the contents it is sent. The test therefore
// makes the window itself and hands it the latest record after each change.
TEST(HexWindows, TheDataWindowShowsItsPagesAndForwardsItsButtons) {
    test::ScriptedHost host;
    Program p(host);
    CommandContext c{*p.Load.State, host};
    ASSERT_TRUE(RunCommand(c, CommandId::HexData));
    // The window deletes itself after closing; a QPointer turns null then, where a plain pointer
    // would dangle.
    QPointer<DatahDialog> window = new DatahDialog(nullptr, c);
    window->Show(host.HexUpdates.back().Content);
    EXPECT_EQ(window->windowTitle(), "Data Object Size = 10000 Bytes,  Page 1 of 2");
    EXPECT_TRUE(QFontInfo(window->List()->font()).fixedPitch());
    // 1,024 rows of 8 bytes make a page of 8,192 bytes, so the 10,000 bytes of the object need two
    // pages.
    EXPECT_EQ(window->List()->count(), 1024);
    // Row 1 starts 8 bytes into the object, at 00402008, and the byte 41 is the letter A.
    EXPECT_EQ(window->List()->item(1)->text(), ":00402008 41 41 41 41 41 41 41 41  AAAAAAAA");
    const std::pair<HexButton, const char*> buttons[] = {{HexButton::PageBack, "< Page"},
                                                         {HexButton::PageForward, "Page >"},
                                                         {HexButton::SegmentBack, "< Segment"},
                                                         {HexButton::SegmentForward, "Segment >"}};
    for (const auto& [which, text] : buttons)
        EXPECT_EQ(window->Button(which)->text(), text);
    EXPECT_EQ(window->CloseButton()->text(), "Close");
    EXPECT_FALSE(window->Button(HexButton::PageBack)->isEnabled());
    EXPECT_TRUE(window->Button(HexButton::PageForward)->isEnabled());
    EXPECT_FALSE(window->Button(HexButton::SegmentBack)->isEnabled());
    EXPECT_FALSE(window->Button(HexButton::SegmentForward)->isEnabled());

    window->Button(HexButton::PageForward)->click();
    EXPECT_EQ(p.Load.State->Hex.HexDataPage, 2u);
    // The click changes the page number at once, but the new contents are sent by the idle work.
    // Without this call the last record would still be page 1.
    RunIdleWork(c);
    window->Show(host.HexUpdates.back().Content);
    EXPECT_EQ(window->windowTitle(), "Data Object Size = 10000 Bytes,  Page 2 of 2");
    // After the first 8,192 bytes 1,808 are left, and at 8 to a row they fill 226 rows.
    EXPECT_EQ(window->List()->count(), 226);
    EXPECT_TRUE(window->Button(HexButton::PageBack)->isEnabled());
    EXPECT_FALSE(window->Button(HexButton::PageForward)->isEnabled());
    window->Button(HexButton::PageBack)->click();
    EXPECT_EQ(p.Load.State->Hex.HexDataPage, 1u);
    // None of the clicks above was on a page that doesn't exist, so the host was never asked to
    // beep.
    EXPECT_EQ(host.Beeps, 0);

    window->show();
    window->CloseButton()->click();
    // Closing must also clear the open flag in the state, or the core would take the window for
    // still open.
    EXPECT_FALSE(p.Load.State->Hex.HexDataOpen);
    DeleteLater();
    EXPECT_TRUE(window.isNull());
}

TEST(HexWindows, TheCodeWindowBeepsOnADoubleClickAndEscapeClosesIt) {
    test::ScriptedHost host;
    Program p(host);
    CommandContext c{*p.Load.State, host};
    ASSERT_TRUE(RunCommand(c, CommandId::HexCode));
    QPointer<HexDialog> window = new HexDialog(nullptr, c);
    window->Show(host.HexUpdates.back().Content);
    EXPECT_EQ(window->windowTitle(), "Hex Display");
    EXPECT_EQ(window->List()->count(), 320);
    EXPECT_EQ(window->List()->item(0)->text(), ":00401000    90 90 90 90 90 90 90 90   ........");
    // Sends the list's own signal, so no row has to be on screen. The beep is counted by the host,
    // which shows that the double-click reached the core.
    emit window->List()->itemDoubleClicked(window->List()->item(3));
    EXPECT_EQ(host.Beeps, 1);

    window->show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the list and not to the window, so Escape must work while the list has the
    // focus.
    QCoreApplication::sendEvent(window->List(), &escape);
    EXPECT_FALSE(p.Load.State->Hex.HexCodeOpen);
    DeleteLater();
    EXPECT_TRUE(window.isNull());
}

TEST(HexWindows, TheLongerRowsOfA64BitListingWidenTheList) {
    test::ScriptedHost host;
    Program p(host);
    CommandContext c{*p.Load.State, host};
    QPointer<HexDialog> window = new HexDialog(nullptr, c);
    // The width before any row is shown is the base for both comparisons below.
    const int room = window->List()->minimumWidth();
    const std::string row32 = ":00401000    90 90 90 90 90 90 90 90   ........";
    const std::string row64 = ":0000000140001000    90 90 90 90 90 90 90 90   ........";
    const QFontMetrics metrics(window->font());
    window->Show(HexWindowContent{.Rows = {row32}});
    // A 32-bit row already fits, so the list keeps its width.
    EXPECT_EQ(window->List()->minimumWidth(), room);
    EXPECT_GT(room, metrics.horizontalAdvance(QString::fromStdString(row32)));
    window->Show(HexWindowContent{.Rows = {row64}});
    // A 64-bit address has 16 digits and not 8, so the row outgrows the first width and the list
    // must widen to hold it.
    EXPECT_GT(window->List()->minimumWidth(), metrics.horizontalAdvance(QString::fromStdString(row64)));
    // Never shown or closed and without a parent, so nothing else would delete it.
    delete window;
}

TEST(HexWindows, TheHostOpensEachWindowOnceAndTheLoadsCloserClosesBoth) {
    QtHost host;
    Program p(host);
    CommandContext c{*p.Load.State, host};
    // Registers the closers that CloseModelessWindows runs further down; without them the hex
    // windows would not be reached.
    AddHexDisplayClosers(c);
    SDIDecFrame frame(c);
    host.Attach(&frame);
    RunCommand(c, CommandId::HexCode);
    RunCommand(c, CommandId::HexData);
    // A second request for a window that is already open; the counts below must stay at one of
    // each.
    RunCommand(c, CommandId::HexCode);
    ASSERT_EQ(WindowsOf<HexDialog>(frame).size(), 1u);
    ASSERT_EQ(WindowsOf<DatahDialog>(frame).size(), 1u);
    QPointer<HexDialog> code = WindowsOf<HexDialog>(frame).front();
    QPointer<DatahDialog> data = WindowsOf<DatahDialog>(frame).front();
    EXPECT_TRUE(code->isVisible() && data->isVisible());
    EXPECT_EQ(code->List()->count(), 320);
    EXPECT_EQ(data->windowTitle(), "Data Object Size = 10000 Bytes,  Page 1 of 2");

    // One call has to clear both open flags at once, while the windows themselves go only when the
    // deferred deletes are run.
    CloseModelessWindows(c);
    EXPECT_FALSE(p.Load.State->Hex.HexCodeOpen || p.Load.State->Hex.HexDataOpen);
    DeleteLater();
    EXPECT_TRUE(code.isNull() && data.isNull());
    // Detached while the frame still exists, as the frame is destroyed before the host.
    host.Attach(nullptr);
}

} // namespace
} // namespace zorbix
