#pragma once
// The listing view: paints the rows the core's view model gives, the logo before any listing,
// and forwards keys, wheel and scroll bar actions to the core. TopLine is the truth; the bars
// are set from it with their signals blocked.
#include <QAbstractScrollArea>
#include <functional>

#include "gui/row_painter.h"
#include "view/view_rows.h"

#include "commands/command_context.h"

class QProgressBar;

namespace zorbix {

class zorbixWindow : public QAbstractScrollArea {
  public:
    explicit zorbixWindow(CommandContext& context);

    QProgressBar* ProgressBar() const { return Progress_; }

    // Makes the view font and measures its rows; run at start and after every font change.
    void PrepareSurface();
    // A key press of the program: Up, Down, Page Up, Page Down, Home and End move the listing.
    void HandleKey(int key);
    // Sets both bars from TopLine and repaints.
    void ShowTopLine();

    // Where each paint of a listing puts its status text.
    std::function<void(const QString&)> ShowStatus;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void VerticalAction(int action);
    void MeasureScreen();

    CommandContext& Context_;
    QProgressBar* Progress_;
    RowPainter Rows_;
    ViewSlice Slice_;
    int WheelRest_ = 0;
};

} // namespace zorbix
