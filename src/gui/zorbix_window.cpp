/*
 * Turns keys, wheel turns, bar actions and mouse events into changes of TopLine, Sideways and
 * Selection in the shared view state, and paints the listing from that state. Handlers that move
 * the listing mostly end in ShowTopLine, which limits TopLine and sets both bars. Each paint of a
 * listing rebuilds Slice_, and LineAt reads the same slice to turn a mouse position into a line,
 * so clicks refer to the rows last built. While Context_.Busy is set, the key, wheel, mouse and
 * vertical bar handlers leave the view state alone.
 */
#include "gui/zorbix_window.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "gui/logo.h"
#include "gui/view_font.h"
#include "view/code_offsets.h"
#include "view/jump_targets.h"
#include "view/navigation.h"
#include "view/scrolling.h"
#include "view/selection.h"
#include "view/status_text.h"

namespace zorbix {

namespace {

constexpr int ProgressHeight = 15;
constexpr int HorizontalRange = 500;
// Qt gives wheel angles in eighths of a degree; a usual mouse wheel step is 15 degrees, and 15 * 8
// = 120.
constexpr int WheelNotch = 120;
// Selected rows: a light ground, so that the listing's own colours stay readable on it.
const QColor SelectedGround(204, 224, 255);

// HandleKey and keyPressEvent both ask this, so the keys that move the listing are the very ones
// kept from the scroll area.
std::optional<ViewKey> ViewKeyOf(int key) {
    switch (key) {
    case Qt::Key_Up:
        return ViewKey::Up;
    case Qt::Key_Down:
        return ViewKey::Down;
    case Qt::Key_PageUp:
        return ViewKey::PageUp;
    case Qt::Key_PageDown:
        return ViewKey::PageDown;
    case Qt::Key_Home:
        return ViewKey::Home;
    case Qt::Key_End:
        return ViewKey::End;
    default:
        return std::nullopt;
    }
}

} // namespace

zorbixWindow::zorbixWindow(CommandContext& context)
    : Context_(context), Progress_(new QProgressBar(this)), Copy_(new QAction("&Copy", this)) {
    Progress_->setRange(0, 100);
    Progress_->setTextVisible(false);
    Progress_->hide();
    viewport()->setAutoFillBackground(false);
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setRange(0, HorizontalRange);
    // actionTriggered comes from actions on the bar and not from setValue, so ShowTopLine can set
    // the bar without ending up here.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &zorbixWindow::VerticalAction);
    // valueChanged fires for setValue too, which is why ShowTopLine blocks this bar's signals
    // while it sets it.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        Context_.State.View.Sideways = static_cast<std::uint32_t>(std::max(0, value));
        MovedByUser();
        viewport()->update();
    });
    // Anywhere in the main window, as the other shortcuts of the frame.
    Copy_->setShortcut(QKeySequence::Copy);
    Copy_->setShortcutContext(Qt::WindowShortcut);
    connect(Copy_, &QAction::triggered, this, &zorbixWindow::CopySelection);
    // The shortcut works only once the action belongs to a widget, whose window then sets its
    // reach.
    addAction(Copy_);
    // Comes last because it sets the bars' steps and ranges, and gives LineHeight its value before
    // MeasureScreen divides by it.
    PrepareSurface();
}

void zorbixWindow::PrepareSurface() {
    ViewState& v = Context_.State.View;
    const QFont font = ViewFont(Context_.State.Settings.ViewLogFont);
    const int spacing = QFontMetrics(font, viewport()).lineSpacing();
    // The fallback keeps LineHeight above zero for the division in MeasureScreen; the row painter
    // is given the same height.
    v.LineHeight = spacing > 0 ? static_cast<std::uint32_t>(spacing) : 14;
    Rows_ = RowPainter(font, static_cast<int>(v.LineHeight));
    v.ScreenDotsPerInch = static_cast<std::uint32_t>(std::max(1, logicalDpiY()));
    v.ScreenDotsPerInchX = static_cast<std::uint32_t>(std::max(1, logicalDpiX()));
    horizontalScrollBar()->setSingleStep(Rows_.CharWidth());
    MeasureScreen();
}

void zorbixWindow::MeasureScreen() {
    ViewState& v = Context_.State.View;
    // Whole rows only: 607 pixels at a line height of 16 give 37 lines. A viewport lower than one
    // row still counts as one line.
    v.LinesPerScreen = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(viewport()->height()) / v.LineHeight);
    ShowTopLine();
}

void zorbixWindow::ShowTopLine() {
    ViewState& v = Context_.State.View;
    const std::uint32_t lines = Context_.State.Listing.LineCount;
    // A shorter listing or a higher window can leave TopLine past the last allowed top line, so it
    // is cut back before the bars are set from it.
    v.TopLine = std::min(v.TopLine, MaxTopLine(lines, v.LinesPerScreen));
    // The enablers read the top line's text before the next paint.
    if (v.ListingShown) RefreshTopLineText(v, Context_.State.Listing);
    QScrollBar* bar = verticalScrollBar();
    const QSignalBlocker block(bar);
    bar->setRange(0, v.ListingShown ? static_cast<int>(ScrollRange(lines, v)) : 0);
    bar->setSingleStep(1);
    // The page step is in units of the bar: 40 lines on the screen at a ScrollScale of 16 give 40
    // / 16 = 2. The inner maximum prevents a division by zero, the outer one a step of zero.
    bar->setPageStep(
        static_cast<int>(std::max<std::uint32_t>(1, v.LinesPerScreen / std::max<std::uint32_t>(1, v.ScrollScale))));
    bar->setValue(static_cast<int>(ScrollPosition(v)));
    QScrollBar* sideways = horizontalScrollBar();
    // Unblocked, setValue would run the valueChanged handler, which reports a move by the user and
    // would overwrite a Sideways above HorizontalRange with the capped value.
    const QSignalBlocker blockSideways(sideways);
    sideways->setPageStep(std::max(1, viewport()->width()));
    sideways->setValue(static_cast<int>(std::min<std::uint32_t>(v.Sideways, HorizontalRange)));
    viewport()->update();
}

void zorbixWindow::MovedByUser() {
    if (Moved) Moved();
}

// Qt calls this before the bar takes its new value: sliderPosition already holds the proposed
// place, and whatever is set here replaces it. Actions without a case of their own, such as a drag
// or a jump to either end, count as Thumb and go by that position.
void zorbixWindow::VerticalAction(int action) {
    ViewState& v = Context_.State.View;
    if (!v.ListingShown || Context_.Busy) return;
    QScrollBar* bar = verticalScrollBar();
    ScrollAction cause = ScrollAction::Thumb;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        cause = ScrollAction::LineDown;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        cause = ScrollAction::LineUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        cause = ScrollAction::PageDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        cause = ScrollAction::PageUp;
        break;
    default:
        break;
    }
    v.TopLine = ScrolledTopLine(v, Context_.State.Listing.LineCount, cause,
                                static_cast<std::uint32_t>(std::max(0, bar->sliderPosition())));
    // This handler does not pass through ShowTopLine, so it has to refresh the top line's text
    // itself.
    RefreshTopLineText(v, Context_.State.Listing);
    // The thumb follows TopLine, so it never drifts from it.
    bar->setSliderPosition(static_cast<int>(ScrollPosition(v)));
    MovedByUser();
    viewport()->update();
}

void zorbixWindow::HandleKey(const QKeyEvent& key) {
    const std::optional<ViewKey> k = ViewKeyOf(key.key());
    if (!k || Context_.Busy) return;
    DisassemblyState& s = Context_.State;
    const bool moved = key.modifiers() & Qt::ShiftModifier ? ExtendSelectionByKey(s.View, s.Listing, *k)
                                                           : HandleViewKey(s.View, s.Listing.LineCount, *k);
    // A key that changes nothing does not count as a move, so the Moved callback is not run.
    if (!moved) return;
    MovedByUser();
    ShowTopLine();
}

void zorbixWindow::keyPressEvent(QKeyEvent* event) {
    // The application passed the view's keys to HandleKey already; the scroll area must not move
    // too. Left and Right are Return From Last Jmp and Execute Jump: where those cannot run, the
    // keys do nothing (the scroll area would move the rows sideways).
    const int key = event->key();
    if (ViewKeyOf(key) || key == Qt::Key_Left || key == Qt::Key_Right) return event->accept();
    // Escape is taken only while there is a selection to clear; otherwise it goes on to the base
    // class.
    if (key == Qt::Key_Escape && Context_.State.View.Selection.Any) {
        Context_.State.View.Selection = {};
        viewport()->update();
        return event->accept();
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void zorbixWindow::wheelEvent(QWheelEvent* event) {
    ViewState& v = Context_.State.View;
    // Accepted even when nothing moves, so that the turn is not passed on to a parent widget.
    event->accept();
    if (!v.ListingShown || Context_.Busy) return;
    // Fine-grained wheels send parts of a notch, which add up here. Three turns of 50 make 150:
    // one notch is used and 30 stays for the next event. With -150 the division gives -1 and
    // leaves -30.
    WheelRest_ += event->angleDelta().y();
    const int notches = WheelRest_ / WheelNotch;
    WheelRest_ -= notches * WheelNotch;
    if (notches == 0) return;
    // Qt's angle is positive when the wheel turns away from the user, the direction towards
    // earlier lines, hence the minus.
    v.TopLine = WheeledTopLine(v, Context_.State.Listing.LineCount, -notches);
    MovedByUser();
    ShowTopLine();
}

std::optional<std::uint32_t> zorbixWindow::LineAt(int y) const {
    // Division rounds towards zero, so without the check a y of -5 would fall on row 0.
    // ListingShown is checked because a paint of the logo leaves the old Slice_ in place.
    if (!Context_.State.View.ListingShown || y < 0) return std::nullopt;
    // A separator row stands for the line below it.
    for (std::size_t row = static_cast<std::size_t>(y / Rows_.LineHeight()); row < Slice_.Rows.size(); ++row)
        if (Slice_.Rows[row].Line != NoLine) return Slice_.Rows[row].Line;
    return std::nullopt;
}

void zorbixWindow::SelectAt(int y, bool extend) {
    DisassemblyState& s = Context_.State;
    ViewState& v = s.View;
    std::optional<std::uint32_t> line = LineAt(y);
    // Only an extending call can scroll. If the listing cannot move any further, the selection
    // stays as it is.
    if (extend && (y < 0 || y >= viewport()->height())) {
        // Dragged past an edge: the listing moves a line and the selection follows onto it.
        if (!HandleViewKey(v, s.Listing.LineCount, y < 0 ? ViewKey::Up : ViewKey::Down)) return;
        ShowTopLine();
        // Rebuilt now instead of at the next paint, since another mouse move may come first and
        // LineAt would look it up in the old rows.
        BuildRows(v, s.Listing, Slice_);
        line = y < 0 ? v.TopLine : LastLineShown(v, v.TopLine);
    }
    // The rows may have been built before the listing changed, so the line is checked against the
    // present count.
    if (!line || *line >= s.Listing.LineCount) return;
    SelectLine(v.Selection, *line, extend);
    viewport()->update();
}

void zorbixWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || Context_.Busy) return QAbstractScrollArea::mousePressEvent(event);
    SelectAt(event->position().toPoint().y(), event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void zorbixWindow::mouseMoveEvent(QMouseEvent* event) {
    // buttons() holds what is down during the move; button() names no button in a move event.
    if (!(event->buttons() & Qt::LeftButton) || Context_.Busy) return QAbstractScrollArea::mouseMoveEvent(event);
    SelectAt(event->position().toPoint().y(), true);
    event->accept();
}

void zorbixWindow::CopySelection() {
    const std::string text = SelectedText(Context_.State.Listing, Context_.State.View.Selection);
    // With nothing selected the clipboard keeps what it has.
    if (text.empty()) return;
    // Latin-1 turns each byte into one character, and the given length keeps a zero byte from
    // ending the text.
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

// The command is run by its id alone, without a line, so the clicked line is first made the top
// line and its text refreshed.
void zorbixWindow::Follow(CommandId id, std::uint32_t line) {
    DisassemblyState& s = Context_.State;
    MoveTopLine(s.View, s.Listing, line);
    ShowTopLine();
    if (RunFrameCommand) RunFrameCommand(id);
}

void zorbixWindow::contextMenuEvent(QContextMenuEvent* event) {
    DisassemblyState& s = Context_.State;
    ViewState& v = s.View;
    const std::optional<std::uint32_t> line = LineAt(event->pos().y());
    if (!line || Context_.Busy) return;
    // A click outside the selection selects its line, as a click of the left button would.
    if (!IsSelected(v.Selection, *line)) {
        SelectLine(v.Selection, *line, false);
        viewport()->update();
    }
    QMenu menu(this);
    // The menu does not own actions added by pointer, so Copy_ and the frame's actions outlive it.
    menu.addAction(Copy_);
    const std::optional<std::string> address = LineAddressText(s.Listing, *line);
    QAction* copyAddress = menu.addAction("Copy &Address", [address] {
        if (address) QGuiApplication::clipboard()->setText(QString::fromStdString(*address));
    });
    copyAddress->setEnabled(address.has_value());
    menu.addSeparator();
    // Follow works by making the line the top one, and ShowTopLine limits TopLine to this value,
    // so the tests below are given the limit as well.
    const std::uint32_t maxTop = MaxTopLine(s.Listing.LineCount, v.LinesPerScreen);
    const std::uint32_t at = *line;
    menu.addAction("Execute &Jump", [this, at] { Follow(CommandId::ExecuteJump, at); })
        ->setEnabled(LineTransfers(s.Listing, s.Image, at, maxTop, Transfer::Jump));
    menu.addAction("Execute C&all", [this, at] { Follow(CommandId::ExecuteCall, at); })
        ->setEnabled(LineTransfers(s.Listing, s.Image, at, maxTop, Transfer::Call));
    if (FrameAction) {
        for (const CommandId id : {CommandId::GotoCodeLocation, CommandId::FindText}) {
            if (id == CommandId::FindText) menu.addSeparator();
            // A command for which the frame has no action is left out.
            if (QAction* action = FrameAction(id)) menu.addAction(action);
        }
    }
    // Runs until the menu closes, so the local menu and the values its entries captured live long
    // enough.
    menu.exec(event->globalPos());
}

// The rows are drawn from TopLine and Sideways, so there are no pixels to shift: everything is
// painted again.
void zorbixWindow::scrollContentsBy(int, int) { viewport()->update(); }

void zorbixWindow::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Progress_->setGeometry(0, 0, width(), ProgressHeight);
    MeasureScreen();
}

void zorbixWindow::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    DisassemblyState& s = Context_.State;
    ViewState& v = s.View;
    if (!v.ListingShown) {
        const QSize area = viewport()->size();
        // In a viewport smaller than the logo these offsets turn negative, and it is cut evenly on
        // both sides.
        p.drawPixmap((area.width() - LogoWidth) / 2, (area.height() - LogoHeight) / 2, Logo());
        return;
    }
    BuildRows(v, s.Listing, Slice_);
    // Whole rows only; the rest of the height stays white.
    const std::size_t rows = static_cast<std::size_t>(viewport()->height() / Rows_.LineHeight());
    // The grounds go in before Rows_.Paint draws over them. Row 3 at a line height of 16 starts at
    // pixel 48.
    for (std::size_t r = 0; r < std::min(rows, Slice_.Rows.size()); ++r)
        if (Slice_.Rows[r].Selected)
            p.fillRect(0, static_cast<int>(r) * Rows_.LineHeight(), viewport()->width(), Rows_.LineHeight(),
                       SelectedGround);
    Rows_.Paint(p, Slice_, rows, static_cast<int>(v.Sideways));
    // Sent from the paint, so the status text follows every kind of move without each handler
    // having to send it.
    if (ShowStatus && !StatusStillHeld(v))
        ShowStatus(QString::fromLatin1(ViewStatus(v, s.Image, s.Walk, s.Listing, s.Input.InputTitle)),
                   static_cast<int>(StatusTailLength(s.Input.InputTitle)));
}

} // namespace zorbix
