#include "gui/zorbix_window.h"

#include <QFontMetrics>
#include <QKeyEvent>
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
#include "view/navigation.h"
#include "view/scrolling.h"

namespace zorbix {

namespace {

constexpr int ProgressHeight = 15;
constexpr int HorizontalRange = 500;
constexpr int WheelNotch = 120;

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

zorbixWindow::zorbixWindow(CommandContext& context) : Context_(context), Progress_(new QProgressBar(this)) {
    Progress_->setRange(0, 100);
    Progress_->setTextVisible(false);
    Progress_->hide();
    viewport()->setAutoFillBackground(false);
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setRange(0, HorizontalRange);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &zorbixWindow::VerticalAction);
    PrepareSurface();
}

void zorbixWindow::PrepareSurface() {
    ViewState& v = Context_.State.View;
    const QFont font = ViewFont(Context_.State.Settings.ViewLogFont);
    const int spacing = QFontMetrics(font, viewport()).lineSpacing();
    v.LineHeight = spacing > 0 ? static_cast<std::uint32_t>(spacing) : 14;
    Rows_ = RowPainter(font, static_cast<int>(v.LineHeight));
    v.ScreenDotsPerInch = static_cast<std::uint32_t>(std::max(1, logicalDpiY()));
    v.ScreenDotsPerInchX = static_cast<std::uint32_t>(std::max(1, logicalDpiX()));
    horizontalScrollBar()->setSingleStep(Rows_.CharWidth());
    MeasureScreen();
}

void zorbixWindow::MeasureScreen() {
    ViewState& v = Context_.State.View;
    v.LinesPerScreen = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(viewport()->height()) / v.LineHeight);
    ShowTopLine();
}

void zorbixWindow::ShowTopLine() {
    ViewState& v = Context_.State.View;
    const std::uint32_t lines = Context_.State.Listing.LineCount;
    v.TopLine = std::min(v.TopLine, MaxTopLine(lines, v.LinesPerScreen));
    // The enablers read the top line's text before the next paint.
    if (v.ListingShown) RefreshTopLineText(v, Context_.State.Listing);
    QScrollBar* bar = verticalScrollBar();
    const QSignalBlocker block(bar);
    bar->setRange(0, v.ListingShown ? static_cast<int>(ScrollRange(lines, v)) : 0);
    bar->setSingleStep(1);
    bar->setPageStep(
        static_cast<int>(std::max<std::uint32_t>(1, v.LinesPerScreen / std::max<std::uint32_t>(1, v.ScrollScale))));
    bar->setValue(static_cast<int>(ScrollPosition(v)));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    viewport()->update();
}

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
    RefreshTopLineText(v, Context_.State.Listing);
    // The thumb follows TopLine, so it never drifts from it.
    bar->setSliderPosition(static_cast<int>(ScrollPosition(v)));
    viewport()->update();
}

void zorbixWindow::HandleKey(int key) {
    const std::optional<ViewKey> k = ViewKeyOf(key);
    if (!k || Context_.Busy) return;
    if (HandleViewKey(Context_.State.View, Context_.State.Listing.LineCount, *k)) ShowTopLine();
}

void zorbixWindow::keyPressEvent(QKeyEvent* event) {
    // The application passed the key to HandleKey already; the scroll area must not move too.
    if (ViewKeyOf(event->key())) return event->accept();
    QAbstractScrollArea::keyPressEvent(event);
}

void zorbixWindow::wheelEvent(QWheelEvent* event) {
    ViewState& v = Context_.State.View;
    event->accept();
    if (!v.ListingShown || Context_.Busy) return;
    WheelRest_ += event->angleDelta().y();
    const int notches = WheelRest_ / WheelNotch;
    WheelRest_ -= notches * WheelNotch;
    if (notches == 0) return;
    v.TopLine = WheeledTopLine(v, Context_.State.Listing.LineCount, -notches);
    ShowTopLine();
}

void zorbixWindow::scrollContentsBy(int, int) { viewport()->update(); }

void zorbixWindow::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Progress_->setGeometry(0, 0, width(), ProgressHeight);
    MeasureScreen();
}

void zorbixWindow::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    ViewState& v = Context_.State.View;
    if (!v.ListingShown) {
        const QSize area = viewport()->size();
        p.drawPixmap((area.width() - LogoWidth) / 2, (area.height() - LogoHeight) / 2, Logo());
        return;
    }
    BuildRows(v, Context_.State.Listing, Slice_);
    // Whole rows only; the rest of the height stays white.
    Rows_.Paint(p, Slice_, static_cast<std::size_t>(viewport()->height() / Rows_.LineHeight()),
                horizontalScrollBar()->value());
    const DisassemblyState& s = Context_.State;
    if (ShowStatus) ShowStatus(QString::fromLatin1(ViewStatus(v, s.Image, s.Walk, s.Listing, s.Input.InputTitle)));
}

} // namespace zorbix
