#pragma once
// The listing view: paints the rows the core's view model gives, the logo before any listing,
// and forwards keys, wheel, scroll bar actions, the mouse's selection and its context menu to the
// core. TopLine and the sideways offset are the truth; the bars are set from them with their
// signals blocked.
#include <QAbstractScrollArea>
#include <functional>

#include "commands/command_context.h"
#include "commands/command_ids.h"
#include "gui/row_painter.h"
#include "view/view_rows.h"

class QAction;
class QKeyEvent;
class QProgressBar;

namespace zorbix {

class zorbixWindow : public QAbstractScrollArea {
  public:
    explicit zorbixWindow(CommandContext& context);

    QProgressBar* ProgressBar() const { return Progress_; }
    // Copies the selected lines (Ctrl+C).
    QAction* CopyAction() const { return Copy_; }

    // Makes the view font and measures its rows; run at start and after every font change.
    void PrepareSurface();
    // A key press of the program: Up, Down, Page Up, Page Down, Home and End move the listing;
    // with Shift they move the selection's end and the listing follows it.
    void HandleKey(const QKeyEvent& key);
    // Sets both bars from TopLine and the sideways offset, and repaints.
    void ShowTopLine();
    // The listing line shown on the row at y pixels from the top; none for a row of no line.
    std::optional<std::uint32_t> LineAt(int y) const;
    // The lines selected, as the clipboard gets them.
    void CopySelection();

    // Where each paint of a listing puts its status text, whose last tailLength characters (the
    // file name) may be shortened to fit.
    std::function<void(const QString& text, int tailLength)> ShowStatus;
    // The listing moved by the keys, the wheel or a bar (a hint of the toolbar goes then).
    std::function<void()> Moved;
    // Runs a command of the frame, as its menu item would (the context menu's).
    std::function<void(CommandId)> RunFrameCommand;
    // The frame's action of a command, for the context menu; null for none.
    std::function<QAction*(CommandId)> FrameAction;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void VerticalAction(int action);
    void MeasureScreen();
    void MovedByUser();
    // Selects the line at y, or extends the selection to it; a drag past an edge scrolls.
    void SelectAt(int y, bool extend);
    void Follow(CommandId id, std::uint32_t line);

    CommandContext& Context_;
    QProgressBar* Progress_;
    QAction* Copy_;
    RowPainter Rows_;
    ViewSlice Slice_;
    int WheelRest_ = 0;
};

} // namespace zorbix
