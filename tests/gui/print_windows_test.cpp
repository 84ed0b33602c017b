// What the printing and font windows add: the preview's toolbar in its order with its gaps, its
// buttons following the core's rules, the pages it paints and its rebuild after a print; the
// preview over the frame's client area; the print setup dialog's printers and paper; the font
// dialog's start and what it gives back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <set>

#include "gui/preview_window.h"
#include "gui/print_dialogs.h"
#include "gui/print_setup_dialog.h"
#include "gui/qt_host.h"
#include "gui/qt_page_device.h"
#include "gui/qt_printer.h"
#include "gui/sdi_dec_frame.h"
#include "support/scripted_host.h"

namespace zorbix {
namespace {

// Pages that say their number; a print from the preview halves their count.
class NumberedPages : public PreviewSource {
  public:
    NumberedPages(std::uint32_t count, std::uint32_t first) : Count(count), First(first) {}
    std::uint32_t PageCount() const override { return Count; }
    std::uint32_t FirstPage() const override { return First; }
    // Notes each page in Drawn, a set, so a page painted twice counts once. The text begins at the
    // top left of the page, which is where the zoom test looks for ink.
    void DrawPage(PageDevice& device, std::uint32_t page) override {
        device.SelectFont(LogFont{});
        device.SetLogicalPage(816, 1056);
        device.DrawText(45, 0, "page " + std::to_string(page));
        Drawn.insert(page);
    }
    // Only the count shrinks: with 18 pages it becomes 9, while First keeps its value. A source
    // opened at page 17 then still answers 17 from FirstPage, which lies beyond its last page, and
    // the window has to cope with that when it rebuilds.
    void Print() override {
        ++Prints;
        Count /= 2;
    }
    std::uint32_t Count, First;
    std::set<std::uint32_t> Drawn;
    int Prints = 0;
};

class Preview : public testing::Test {
  protected:
    // The source is made before the window because the window is built on a reference to it. The
    // window is not shown here; a test that needs the focus or a real layout calls show() itself.
    // At 600 by 400 it is wider in proportion than a portrait sheet, which the fit width checks
    // rely on.
    void Open(std::uint32_t count, std::uint32_t first) {
        Source = std::make_unique<NumberedPages>(count, first);
        Window = std::make_unique<PreviewWindow>(Printers, *Source, nullptr);
        Window->resize(600, 400);
    }
    QString Field() const { return Window->Field()->text(); }
    bool Enabled(PreviewButton id) const { return Window->Button(id)->isEnabled(); }
    void Press(PreviewButton id) { Window->Button(id)->trigger(); }
    // Gives the pages of one paint alone: the record is emptied first, and grab() renders the
    // window at once, even when it was never shown.
    std::set<std::uint32_t> Painted() {
        Source->Drawn.clear();
        Window->grab();
        return Source->Drawn;
    }

    // Members are destroyed in reverse order, so the window goes before the source and the
    // printers it was built on. Keep Window last.
    QtPrinter Printers;
    std::unique_ptr<NumberedPages> Source;
    std::unique_ptr<PreviewWindow> Window;
};

TEST_F(Preview, TheToolbarHoldsItsButtonsInOrderWithTheirGaps) {
    Open(18, 3);
    EXPECT_EQ(Window->windowTitle(), "Print Preview");
    const QList<QAction*> items = Window->ToolBar()->actions();
    ASSERT_EQ(items.size(), 15); // the eleven of the preview, a gap and the three zoom buttons
    const PreviewButton buttons[] = {PreviousPageButton, NextPageButton, OnePageButton,
                                     TwoPagesButton,     PrintButton,    DoneButton};
    // Places in the toolbar, matched one to one with the buttons above. The numbers left out are
    // the gaps at 2, 5, 7, 9 and 11 and the page field at 6; the zoom buttons follow from 12.
    const int buttonAt[] = {0, 1, 3, 4, 8, 10};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[buttonAt[i]], Window->Button(buttons[i])) << buttons[i];
        EXPECT_FALSE(items[buttonAt[i]]->icon().isNull());
    }
    const PreviewButton zooms[] = {FitPageButton, FitWidthButton, ActualSizeButton};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items[12 + i], Window->Button(zooms[i]));
    EXPECT_EQ(Window->Button(FitWidthButton)->text(), "Fit Width");
    EXPECT_TRUE(Window->Button(FitPageButton)->isChecked());
    // Pairs of a place in the toolbar and the gap's width in pixels. The maximum width is compared
    // because the window is not shown here, so the toolbar need not have been laid out.
    for (auto [at, width] : {std::pair{2, 6}, {5, 12}, {7, 20}, {9, 20}, {11, 20}}) {
        QWidget* gap = Window->ToolBar()->widgetForAction(items[at]);
        ASSERT_NE(gap, nullptr);
        EXPECT_EQ(gap->maximumWidth(), width);
    }
    EXPECT_EQ(Window->ToolBar()->widgetForAction(items[6]), Window->Field());
    EXPECT_EQ(Window->Field()->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(Window->ToolBar()->font().pointSize(), 10);
    EXPECT_EQ(Field(), "Page 3"); // opened on the first page the view shows
    EXPECT_TRUE(Window->Button(OnePageButton)->isChecked());
    EXPECT_FALSE(Window->Button(TwoPagesButton)->isChecked());
}

TEST_F(Preview, ButtonsFollowThePagesAndOnlyThePagesShownArePainted) {
    Open(18, 1);
    EXPECT_FALSE(Enabled(PreviousPageButton));
    EXPECT_TRUE(Enabled(NextPageButton));
    EXPECT_TRUE(Enabled(TwoPagesButton)); // the PDF's A4 is portrait
    EXPECT_EQ(Painted(), std::set<std::uint32_t>{1});
    // The page on view becomes the left one of the pair: one step goes from 1 to 2, and two pages
    // then show 2 and 3.
    Press(NextPageButton);
    Press(TwoPagesButton);
    EXPECT_EQ(Field(), "Page 2 - 3");
    EXPECT_TRUE(Window->Button(TwoPagesButton)->isChecked());
    EXPECT_FALSE(Window->Button(OnePageButton)->isChecked());
    EXPECT_EQ(Painted(), (std::set<std::uint32_t>{2, 3}));
    // Fifteen single steps would lead from 2 to 17, so twenty run past the end. The view has to
    // stop with page 18 on the right instead of showing a pair with an empty half.
    for (int i = 0; i < 20; ++i)
        Press(NextPageButton);
    EXPECT_EQ(Field(), "Page 17 - 18");
    EXPECT_FALSE(Enabled(NextPageButton));
    // Back to one page, the left page of the pair stays, 17 and not 18.
    Press(OnePageButton);
    EXPECT_EQ(Field(), "Page 17");
    EXPECT_EQ(Painted(), std::set<std::uint32_t>{17});

    // The page is white on the workspace, with the page's text drawn on it.
    const QImage shot = Window->PageArea()->grab().toImage();
    // A point two pixels from the corner lies outside the sheet, in the border around it; the
    // centre lies on the sheet, well below its single line of text.
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(128, 128, 128));
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::white));
    Press(DoneButton);
    EXPECT_EQ(Window->result(), QDialog::Accepted);
}

// The page field shows its longest text whole; Page Up and Page Down turn the pages.
TEST_F(Preview, TheFieldShowsTwoPageNumbersWholeAndPageKeysTurnThePages) {
    Open(108, 10);
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Press(TwoPagesButton);
    EXPECT_EQ(Field(), "Page 10 - 11");
    // The second text is not on view: it is the last pair of the 108 pages, with three digits on
    // both sides, and the field must have room for it already.
    for (const QString& text : {QString("Page 10 - 11"), QString("Page 107 - 108")})
        EXPECT_LE(Window->Field()->fontMetrics().horizontalAdvance(text), Window->Field()->contentsRect().width())
            << text.toStdString();
    // A key turns by one page even with two on view: 10 goes to 11, and two steps back reach 9,
    // which is before the page the preview opened on.
    QTest::keyClick(Window.get(), Qt::Key_PageDown);
    EXPECT_EQ(Field(), "Page 11 - 12");
    QTest::keyClick(Window.get(), Qt::Key_PageUp);
    QTest::keyClick(Window.get(), Qt::Key_PageUp);
    EXPECT_EQ(Field(), "Page 9 - 10");
}

// Fit page, fit width, 100 % and Ctrl with the wheel change the size of the sheets; the page's
// text stays inside the sheet's margins.
TEST_F(Preview, TheZoomSizesTheSheetsAndThePageKeepsItsMargins) {
    Open(18, 1);
    Window->show();
    // Reads the layout anew at each call, so a value belongs to the zoom set last. The window is
    // shown first so that the fitted sizes come from a real viewport.
    const auto sheetWidth = [this] { return Window->Layout().First.Width; };
    const int fitPage = sheetWidth();
    Press(FitWidthButton);
    const int fitWidth = sheetWidth();
    EXPECT_GT(fitWidth, fitPage); // the window is wider than the sheet's proportions
    EXPECT_GT(Window->PageArea()->height(), Window->Scroller()->viewport()->height()); // it scrolls down
    Press(ActualSizeButton);
    // An A4 sheet at the screen's own resolution: 210 mm.
    EXPECT_NEAR(sheetWidth(), 210 / 25.4 * Window->logicalDpiX(), 3);
    const int actual = sheetWidth();
    // One notch multiplies the size by 1.25, so about 794 becomes 992. The sheet is no longer at
    // actual size, and that button loses its check.
    Window->WheelZoomBy(1);
    EXPECT_NEAR(sheetWidth(), actual * 1.25, 2);
    EXPECT_FALSE(Window->Button(ActualSizeButton)->isChecked());
    // Qt counts 120 to a wheel notch, so -240 is two notches down. From 1.25 times the actual
    // size, two divisions by 1.25 leave actual / 1.25, about 635 for a sheet of 794.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Window->Scroller()->viewport(), &wheel);
    EXPECT_NEAR(sheetWidth(), actual / 1.25, 2); // two notches smaller
    Press(FitPageButton);
    EXPECT_EQ(sheetWidth(), fitPage);

    // The printer's margins are white on the sheet; the text begins inside them.
    Press(ActualSizeButton);
    const PreviewRect sheet = Window->Layout().First;
    const PreviewRect printable = PrintableArea(sheet, PrinterGeometry(*Printers.Current()));
    EXPECT_GT(printable.X, sheet.X);
    EXPECT_GT(printable.Y, sheet.Y);
    EXPECT_LT(printable.X + printable.Width, sheet.X + sheet.Width);
    // Lets pending resize and layout events run before the grab, so that the picture matches the
    // rectangles taken above.
    QCoreApplication::processEvents();
    const QImage shot = Window->PageArea()->grab().toImage();
    // The rectangle excludes its right and bottom edges. Only pixels darker than middle grey
    // count, so the white paper and the faint rims of smoothed letters are no ink.
    auto inked = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (shot.pixelColor(x, y).lightness() < 128) return true;
        return false;
    };
    // Starts two pixels in, clear of the sheet's edge, and reaches 20 pixels below the top of the
    // printable area, so text that began too far left would be caught.
    EXPECT_FALSE(inked(sheet.X + 2, sheet.Y + 2, printable.X, printable.Y + 20));     // the margin
    EXPECT_TRUE(inked(printable.X, printable.Y, printable.X + 60, printable.Y + 30)); // "page 1"
}

TEST_F(Preview, APrintFromThePreviewRebuildsItForTheNewPages) {
    Open(18, 17);
    Press(TwoPagesButton);
    EXPECT_EQ(Field(), "Page 17 - 18");
    // The window has to ask the source for its count again after the print. The two-page view
    // outlives the rebuild, so the first page is drawn back to 8, the last that still has a
    // right-hand neighbour.
    Press(PrintButton);
    EXPECT_EQ(Source->Prints, 1);
    EXPECT_EQ(Field(), "Page 8 - 9"); // 9 pages now: the last two
    EXPECT_FALSE(Enabled(NextPageButton));
    EXPECT_EQ(Painted(), (std::set<std::uint32_t>{8, 9}));
}

TEST(PreviewOverTheFrame, CoversTheFramesClientAreaUntilDone) {
    auto state = std::make_unique<DisassemblyState>();
    test::ScriptedHost commands;
    CommandContext context{*state, commands};
    SDIDecFrame frame(context);
    frame.show();
    QtHost host;
    host.Attach(&frame);
    NumberedPages pages(5, 2);
    QRect covered;
    // PrintPreview does not return until the preview closes, so the checks are queued beforehand
    // and run inside its event loop. Pressing Done there is what lets the call below return;
    // without it the test would hang.
    QTimer::singleShot(0, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        ASSERT_NE(preview, nullptr);
        // Copied while the preview is open, since the comparison comes after it has closed.
        covered = preview->geometry();
        preview->grab();
        static_cast<PreviewWindow*>(preview)->Button(DoneButton)->trigger();
    });
    host.PrintPreview(pages);
    const int menu = frame.menuBar()->height();
    // The area is in screen coordinates: the frame's full width, from under the menu bar down to
    // the bottom edge.
    EXPECT_EQ(covered, QRect(frame.mapToGlobal(QPoint(0, menu)), QSize(frame.width(), frame.height() - menu)));
    EXPECT_TRUE(pages.Drawn.count(2));
    host.Attach(nullptr);
}

TEST(PrintSetup, OffersEveryPrinterAndAPdfFileAndPutsThePaperOnThePrinter) {
    QPrinter printer(QPrinter::HighResolution);
    // With PDF output the dialog has to start on its last entry, so the test needs no real printer
    // and holds however many the machine has.
    printer.setOutputFormat(QPrinter::PdfFormat);
    PrintSetupDialog dialog(printer, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Print Setup");
    QComboBox* printers = dialog.PrinterBox();
    EXPECT_EQ(printers->itemText(printers->count() - 1), "Print to File (PDF)");
    EXPECT_EQ(printers->currentIndex(), printers->count() - 1);
    QComboBox* papers = dialog.PaperBox();
    // Compared with the printer's own layout rather than a fixed name, so the default paper may
    // differ between machines.
    EXPECT_EQ(papers->currentText(), QPageSize(printer.pageLayout().pageSize()).name());
    const int a5 = papers->findText(QPageSize(QPageSize::A5).name());
    ASSERT_GE(a5, 0);
    papers->setCurrentIndex(a5);
    dialog.LandscapeButton()->setChecked(true);
    // The choices are looked for on the printer only after accept(). The output format must come
    // through unchanged, as the PDF entry stayed selected.
    dialog.accept();
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
}

TEST(FontDialog, StartsFromTheDataAndGivesBackWhatWasChosen) {
    FontDialogData d;
    d.FaceName = "Liberation Mono";
    d.PointSize = 10;
    d.Weight = 700;
    d.StyleText = "Bold";
    d.UseStyleText = true;
    d.FixedPitchOnly = true;
    const std::unique_ptr<QFontDialog> dialog = MakeFontDialog(d, nullptr);
    EXPECT_TRUE(dialog->testOption(QFontDialog::MonospacedFonts));
    EXPECT_EQ(dialog->currentFont().family(), "Liberation Mono");
    EXPECT_DOUBLE_EQ(dialog->currentFont().pointSizeF(), 10);
    EXPECT_EQ(dialog->currentFont().weight(), QFont::Bold);
    d.FixedPitchOnly = false;
    d.FaceName = "Courier New"; // known here by its metric twin's name
    const std::unique_ptr<QFontDialog> twin = MakeFontDialog(d, nullptr);
    EXPECT_FALSE(twin->testOption(QFontDialog::MonospacedFonts));
    EXPECT_EQ(twin->currentFont().family(), "Liberation Mono");

    QFont chosen("Liberation Mono");
    chosen.setPointSizeF(12);
    chosen.setWeight(QFont::Bold);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    FontDialogData back;
    // Works from a plain QFont, so no dialog has to be run. The style text is made of the weight
    // and the slant; the underline adds nothing to it.
    TakeFontDialog(chosen, back);
    EXPECT_EQ(back.FaceName, "Liberation Mono");
    EXPECT_DOUBLE_EQ(back.PointSize, 12);
    EXPECT_EQ(back.Weight, 700);
    EXPECT_TRUE(back.Italic);
    EXPECT_TRUE(back.Underline);
    EXPECT_FALSE(back.StrikeOut);
    EXPECT_EQ(back.StyleText, "Bold Italic");
}

} // namespace
} // namespace zorbix
