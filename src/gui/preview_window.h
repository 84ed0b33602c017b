#pragma once
// The print preview: a modal frame over the main window's client area with a toolbar of its own,
// showing one or two sheets with their pages drawn exactly as the printer prints them, margins
// and all. Which pages, the buttons' states, the zoom and the page windows' places come from the
// core; the frame paints and forwards. Page Up and Page Down turn the pages, Ctrl and the wheel
// zoom.
#include <QDialog>
#include <map>
#include <memory>

#include "base/page_device.h"
#include "output/preview_pages.h"

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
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
    // After the page and print buttons: the zoom.
    FitPageButton = 24506,
    FitWidthButton = 24507,
    ActualSizeButton = 24508,
};

class PreviewWindow : public QDialog {
  public:
    PreviewWindow(QtPrinter& printer, PreviewSource& source, QWidget* parent);

    const PreviewPages& Pages() const { return Pages_; }
    const PreviewZoom& Zoom() const { return Zoom_; }
    // The page windows as they stand in the page area.
    PreviewLayout Layout() const;
    QAction* Button(PreviewButton id) const;
    QLabel* Field() const { return Field_; }
    QToolBar* ToolBar() const { return ToolBar_; }
    QWidget* PageArea() const { return Area_; }
    QScrollArea* Scroller() const { return Scroller_; }

    // Paints the page windows: the workspace, each sheet white with its printed page.
    void PaintPages(QPainter& p);
    // Ctrl and the wheel over the pages: notches larger (positive) or smaller.
    void WheelZoomBy(int notches);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QAction* AddButton(PreviewButton id, const QString& tip);
    void AddGap(int width);
    void Move(void (*move)(PreviewPages&));
    void SetZoom(const PreviewZoom& zoom);
    void PrintFromPreview();
    void Refresh();
    // The page area as large as the page windows with their margins.
    void FitArea();

    QtPrinter& Printers_;
    std::shared_ptr<QPrinter> Printer_;
    PreviewSource& Source_;
    PageGeometry Page_;
    PreviewPages Pages_;
    PreviewZoom Zoom_;
    QToolBar* ToolBar_;
    QLabel* Field_ = nullptr;
    QScrollArea* Scroller_ = nullptr;
    QWidget* Area_ = nullptr;
    int WheelRest_ = 0;
    std::map<int, QAction*> Buttons_;
};

} // namespace zorbix
