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
#include <QTimer>
#include <QToolBar>
#include <set>

#include "gui/preview_window.h"
#include "gui/print_dialogs.h"
#include "gui/print_setup_dialog.h"
#include "gui/qt_host.h"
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
    void DrawPage(PageDevice& device, std::uint32_t page) override {
        device.SelectFont(LogFont{});
        device.SetLogicalPage(816, 1056);
        device.DrawText(45, 0, "page " + std::to_string(page));
        Drawn.insert(page);
    }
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
    void Open(std::uint32_t count, std::uint32_t first) {
        Source = std::make_unique<NumberedPages>(count, first);
        Window = std::make_unique<PreviewWindow>(Printers, *Source, nullptr);
        Window->resize(600, 400);
    }
    QString Field() const { return Window->Field()->text(); }
    bool Enabled(PreviewButton id) const { return Window->Button(id)->isEnabled(); }
    void Press(PreviewButton id) { Window->Button(id)->trigger(); }
    std::set<std::uint32_t> Painted() {
        Source->Drawn.clear();
        Window->grab();
        return Source->Drawn;
    }

    QtPrinter Printers;
    std::unique_ptr<NumberedPages> Source;
    std::unique_ptr<PreviewWindow> Window;
};

TEST_F(Preview, TheToolbarHoldsItsButtonsInOrderWithTheirGaps) {
    Open(18, 3);
    EXPECT_EQ(Window->windowTitle(), "Print Preview");
    const QList<QAction*> items = Window->ToolBar()->actions();
    ASSERT_EQ(items.size(), 11);
    const PreviewButton buttons[] = {PreviousPageButton, NextPageButton, OnePageButton,
                                     TwoPagesButton,     PrintButton,    DoneButton};
    const int buttonAt[] = {0, 1, 3, 4, 8, 10};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[buttonAt[i]], Window->Button(buttons[i])) << buttons[i];
        EXPECT_FALSE(items[buttonAt[i]]->icon().isNull());
    }
    for (auto [at, width] : {std::pair{2, 6}, {5, 12}, {7, 20}, {9, 20}}) {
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
    Press(NextPageButton);
    Press(TwoPagesButton);
    EXPECT_EQ(Field(), "Page 2 - 3");
    EXPECT_TRUE(Window->Button(TwoPagesButton)->isChecked());
    EXPECT_FALSE(Window->Button(OnePageButton)->isChecked());
    EXPECT_EQ(Painted(), (std::set<std::uint32_t>{2, 3}));
    for (int i = 0; i < 20; ++i)
        Press(NextPageButton);
    EXPECT_EQ(Field(), "Page 17 - 18");
    EXPECT_FALSE(Enabled(NextPageButton));
    Press(OnePageButton);
    EXPECT_EQ(Field(), "Page 17");
    EXPECT_EQ(Painted(), std::set<std::uint32_t>{17});

    // The page is white on the workspace, with the page's text drawn on it.
    const QImage shot = Window->PageArea()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(128, 128, 128));
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::white));
    Press(DoneButton);
    EXPECT_EQ(Window->result(), QDialog::Accepted);
}

TEST_F(Preview, APrintFromThePreviewRebuildsItForTheNewPages) {
    Open(18, 17);
    Press(TwoPagesButton);
    EXPECT_EQ(Field(), "Page 17 - 18");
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
    QTimer::singleShot(0, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        ASSERT_NE(preview, nullptr);
        covered = preview->geometry();
        preview->grab();
        static_cast<PreviewWindow*>(preview)->Button(DoneButton)->trigger();
    });
    host.PrintPreview(pages);
    const int menu = frame.menuBar()->height();
    EXPECT_EQ(covered, QRect(frame.mapToGlobal(QPoint(0, menu)), QSize(frame.width(), frame.height() - menu)));
    EXPECT_TRUE(pages.Drawn.count(2));
    host.Attach(nullptr);
}

TEST(PrintSetup, OffersEveryPrinterAndAPdfFileAndPutsThePaperOnThePrinter) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    PrintSetupDialog dialog(printer, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Print Setup");
    QComboBox* printers = dialog.PrinterBox();
    EXPECT_EQ(printers->itemText(printers->count() - 1), "Print to File (PDF)");
    EXPECT_EQ(printers->currentIndex(), printers->count() - 1);
    QComboBox* papers = dialog.PaperBox();
    EXPECT_EQ(papers->currentText(), QPageSize(printer.pageLayout().pageSize()).name());
    const int a5 = papers->findText(QPageSize(QPageSize::A5).name());
    ASSERT_GE(a5, 0);
    papers->setCurrentIndex(a5);
    dialog.LandscapeButton()->setChecked(true);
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
