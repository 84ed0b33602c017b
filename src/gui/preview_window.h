#pragma once
// The print preview: a modal frame over the main window's client area with a toolbar of its own,
// showing one or two pages drawn exactly as the printer prints them. Which pages, the buttons'
// states and the page windows' places come from the core; the frame paints and forwards.
#include <QDialog>
#include <map>
#include <memory>

#include "base/page_device.h"
#include "output/preview_pages.h"

class QAction;
class QLabel;
class QPrinter;
class QToolBar;

namespace zorbix {

class QtPrinter;

// The preview's own buttons and text field; Print is the main Print command (24337).
enum PreviewButton : int {
    PreviousPageButton = 24500,
    NextPageButton = 24501,
    OnePageButton = 24502,
    TwoPagesButton = 24503,
    PageField = 24504,
    DoneButton = 24505,
    PrintButton = 24337,
};

class PreviewWindow : public QDialog {
  public:
    PreviewWindow(QtPrinter& printer, PreviewSource& source, QWidget* parent);

    const PreviewPages& Pages() const { return Pages_; }
    QAction* Button(PreviewButton id) const;
    QLabel* Field() const { return Field_; }
    QToolBar* ToolBar() const { return ToolBar_; }
    QWidget* PageArea() const { return Area_; }

    // Paints the page windows: the workspace, each page white with its printed page.
    void PaintPages(QPainter& p, const QSize& area);

  private:
    QAction* AddButton(PreviewButton id, const QString& tip);
    void AddGap(int width);
    void Move(void (*move)(PreviewPages&));
    void PrintFromPreview();
    void Refresh();

    QtPrinter& Printers_;
    std::shared_ptr<QPrinter> Printer_;
    PreviewSource& Source_;
    PageGeometry Page_;
    PreviewPages Pages_;
    QToolBar* ToolBar_;
    QLabel* Field_ = nullptr;
    QWidget* Area_ = nullptr;
    std::map<int, QAction*> Buttons_;
};

} // namespace zorbix
