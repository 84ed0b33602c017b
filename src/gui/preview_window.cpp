/*
 * Runs the preview on three pieces of state: the printer's page geometry, the pages shown and the
 * zoom. Buttons, keys and the wheel change the pages or the zoom and then call Refresh, which sets
 * the buttons and the field and has FitArea size the page area and ask for a repaint. Layout works
 * out the sheets' places anew at each call, so sizing and painting follow the same rule. Painting
 * goes from PreviewArea to PaintPages, which lets the source draw each page through a
 * QtPageDevice. After a print the geometry and the page division are taken again from the current
 * printer.
 */
#include "gui/preview_window.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "gui/qt_page_device.h"
#include "gui/qt_printer.h"
#include "gui/toolbar_images.h"

namespace zorbix {

namespace {

constexpr int GadgetPointSize = 10;
constexpr int FieldCharacters = 10;
// Qt counts wheel movement in eighths of a degree, and a usual mouse wheel turns 15 degrees a
// notch: 15 * 8 = 120.
constexpr int WheelNotch = 120;
const QColor Workspace(128, 128, 128);
const QColor Shadow(64, 64, 64);

// The client of the frame: the page windows on the workspace.
class PreviewArea : public QWidget {
  public:
    // The attribute tells Qt not to clear the background before painting. It holds because
    // PaintPages first fills the whole area; without that fill old pixels would stay.
    explicit PreviewArea(PreviewWindow& window) : Window_(window) { setAttribute(Qt::WA_OpaquePaintEvent); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Window_.PaintPages(p);
    }

  private:
    PreviewWindow& Window_;
};

QRect RectOf(const PreviewRect& r) { return QRect(r.X, r.Y, r.Width, r.Height); }

} // namespace

// Page_ is worked out from Printer_, so Printer_ must stay declared before Page_ in the class:
// members are initialised in the order of declaration, not in the order of this list.
PreviewWindow::PreviewWindow(QtPrinter& printer, PreviewSource& source, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), Printers_(printer), Printer_(printer.Current()),
      Source_(source), Page_(PrinterGeometry(*Printer_)), Pages_(OpenPreview(source.FirstPage(), source.PageCount())),
      ToolBar_(new QToolBar) {
    setWindowTitle("Print Preview");
    setModal(true);
    QFont gadgets = ToolBar_->font();
    gadgets.setPointSize(GadgetPointSize);
    ToolBar_->setFont(gadgets);
    ToolBar_->setIconSize(QSize(16, 16));

    connect(AddButton(PreviousPageButton, "Previous page"), &QAction::triggered, this, [this] { Move(PreviousPage); });
    connect(AddButton(NextPageButton, "Next page"), &QAction::triggered, this, [this] { Move(NextPage); });
    AddGap(6);
    // An action group is exclusive by default: checking one of its actions clears the other.
    auto* pages = new QActionGroup(this);
    for (PreviewButton id : {OnePageButton, TwoPagesButton}) {
        QAction* a = AddButton(id, id == OnePageButton ? "One page" : "Two pages");
        a->setCheckable(true);
        pages->addAction(a);
    }
    connect(Button(OnePageButton), &QAction::triggered, this, [this] { Move(ShowOnePage); });
    connect(Button(TwoPagesButton), &QAction::triggered, this, [this] { Move(ShowTwoPages); });
    AddGap(12);
    Field_ = new QLabel("Page 1");
    Field_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Field_->setFont(gadgets);
    // Ten characters, or the widest text the field takes for this listing: two pages of the
    // largest numbers.
    const QFontMetrics field(gadgets);
    const PreviewPages widest{Pages_.MaxPage, Pages_.MaxPage + 1, Pages_.MaxPage + 1, true};
    const int widestText = field.horizontalAdvance(QString::fromStdString(PreviewFieldText(widest)));
    Field_->setFixedWidth(std::max(field.averageCharWidth() * FieldCharacters, widestText + field.averageCharWidth()) +
                          8);
    ToolBar_->addWidget(Field_);
    AddGap(20);
    // Print does not go through AddButton, as its picture comes from the main toolbar's images. It
    // is entered in Buttons_ by hand so that Button finds it too.
    QAction* print = ToolBar_->addAction(ToolbarImage(CommandId::Print), "Print");
    Buttons_[PrintButton] = print;
    connect(print, &QAction::triggered, this, &PreviewWindow::PrintFromPreview);
    AddGap(20);
    connect(AddButton(DoneButton, "Done"), &QAction::triggered, this, &QDialog::accept);
    AddGap(20);
    auto* zooms = new QActionGroup(this);
    const struct {
        PreviewButton Id;
        const char* Text;
        PreviewZoom Zoom;
    } fits[] = {{FitPageButton, "Fit Page", {PreviewFit::Page}},
                {FitWidthButton, "Fit Width", {PreviewFit::Width}},
                {ActualSizeButton, "100%", {PreviewFit::Factor, 1.0}}};
    for (const auto& f : fits) {
        QAction* a = ToolBar_->addAction(f.Text);
        a->setCheckable(true);
        zooms->addAction(a);
        Buttons_[f.Id] = a;
        // The zoom is copied for the lambda, since the table and its rows are gone once the
        // constructor returns.
        const PreviewZoom zoom = f.Zoom;
        connect(a, &QAction::triggered, this, [this, zoom] { SetZoom(zoom); });
    }

    // Page Up and Page Down turn the pages, as the buttons do.
    connect(new QShortcut(QKeySequence(Qt::Key_PageUp), this), &QShortcut::activated, this,
            [this] { Move(PreviousPage); });
    connect(new QShortcut(QKeySequence(Qt::Key_PageDown), this), &QShortcut::activated, this,
            [this] { Move(NextPage); });

    Area_ = new PreviewArea(*this);
    Scroller_ = new QScrollArea;
    Scroller_->setFrameStyle(QFrame::NoFrame);
    // With this the scroll area stretches the page area to fill the viewport, but not below its
    // minimum size. FitArea steers the scroll bars through that minimum alone.
    Scroller_->setWidgetResizable(true);
    Scroller_->setWidget(Area_);
    // Resizing and the wheel arrive at the viewport, not at this dialog, so they are caught there
    // by eventFilter.
    Scroller_->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar_);
    layout->addWidget(Scroller_, 1);
    // This has to stay last: Refresh uses the buttons, the field, the scroller and the page area
    // without testing them for null.
    Refresh();
}

// Gives nullptr for an id without an action, such as PageField, which is a label and has no entry
// in the map.
QAction* PreviewWindow::Button(PreviewButton id) const {
    auto it = Buttons_.find(id);
    return it == Buttons_.end() ? nullptr : it->second;
}

QAction* PreviewWindow::AddButton(PreviewButton id, const QString& tip) {
    QAction* a = ToolBar_->addAction(PreviewImage(id), tip);
    Buttons_[id] = a;
    return a;
}

void PreviewWindow::AddGap(int width) {
    auto* gap = new QWidget(ToolBar_);
    gap->setFixedWidth(width);
    ToolBar_->addWidget(gap);
}

void PreviewWindow::Move(void (*move)(PreviewPages&)) {
    move(Pages_);
    Refresh();
}

void PreviewWindow::SetZoom(const PreviewZoom& zoom) {
    Zoom_ = zoom;
    Refresh();
}

// The wheel starts from the factor now on screen, not from Zoom_.Factor, which need not be the
// shown scale while a fit is chosen. From Fit Page the first notch thus goes on from the size the
// user sees. The resolution is held at 1 or more before it becomes unsigned.
void PreviewWindow::WheelZoomBy(int notches) {
    SetZoom(
        WheelZoom(ShownFactor(Layout().First, Page_, static_cast<std::uint32_t>(std::max(1, logicalDpiX()))), notches));
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Scroller_->viewport()) {
        if (event->type() == QEvent::Resize) FitArea();
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                // Fine wheels and touchpads send parts of a notch, so the rest is carried over.
                // Three steps of 50 add up to 150, which gives one notch and leaves 30. Division
                // rounds towards zero, so three steps of -50 give -1 and leave -30 in the same
                // way.
                WheelRest_ += wheel->angleDelta().y();
                const int notches = WheelRest_ / WheelNotch;
                WheelRest_ -= notches * WheelNotch;
                if (notches != 0) WheelZoomBy(notches);
                // The event ends here even when no full notch has come together, or the scroll
                // area would scroll while the user zooms. A wheel without Ctrl goes on and
                // scrolls.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::PrintFromPreview() {
    Source_.Print();
    // Another printer or paper may have come with the print: a new page division.
    Printer_ = Printers_.Current();
    Page_ = PrinterGeometry(*Printer_);
    // Pages_ still describes the division made for the old geometry. It is rebuilt after Page_ is
    // set and before Refresh reads it for the buttons and the field.
    RebuildPreview(Pages_, Source_.PageCount(), TwoPagesEnabled(Page_));
    Refresh();
}

PreviewLayout PreviewWindow::Layout() const {
    const QSize client = Scroller_->viewport()->size();
    return LayoutPreview(client.width(), client.height(), Page_, Pages_.TwoPages, Zoom_,
                         static_cast<std::uint32_t>(std::max(1, logicalDpiX())),
                         static_cast<std::uint32_t>(std::max(1, logicalDpiY())));
}

void PreviewWindow::FitArea() {
    const PreviewLayout layout = Layout();
    const QSize client = Scroller_->viewport()->size();
    // Larger than the client area only where the pages are: the view scrolls over them.
    Area_->setMinimumSize(layout.Width > client.width() ? layout.Width : 0,
                          layout.Height > client.height() ? layout.Height : 0);
    // Turning a page can leave the size as it was, and then no resize would bring a repaint.
    Area_->update();
}

// Brings all that is shown in line with Page_, Pages_ and Zoom_. setChecked emits toggled but not
// triggered, so setting the buttons here does not call Move or SetZoom again.
void PreviewWindow::Refresh() {
    Button(PreviousPageButton)->setEnabled(PreviousEnabled(Pages_));
    Button(NextPageButton)->setEnabled(NextEnabled(Pages_));
    Button(TwoPagesButton)->setEnabled(TwoPagesEnabled(Page_));
    Button(OnePageButton)->setChecked(!Pages_.TwoPages);
    Button(TwoPagesButton)->setChecked(Pages_.TwoPages);
    Button(FitPageButton)->setChecked(Zoom_.Fit == PreviewFit::Page);
    Button(FitWidthButton)->setChecked(Zoom_.Fit == PreviewFit::Width);
    // With a factor other than 1.0, such as 1.5, none of the three zoom buttons is checked.
    Button(ActualSizeButton)->setChecked(Zoom_.Fit == PreviewFit::Factor && Zoom_.Factor == 1.0);
    Field_->setText(QString::fromStdString(PreviewFieldText(Pages_)));
    FitArea();
}

void PreviewWindow::PaintPages(QPainter& p) {
    p.fillRect(Area_->rect(), Workspace);
    const PreviewLayout layout = Layout();
    // Centred in the area as it stands (it may be larger than the layout asked for).
    const QPoint shift((Area_->width() - layout.Width) / 2, (Area_->height() - layout.Height) / 2);
    auto pageWindow = [&](const PreviewRect& where, std::uint32_t page) {
        const QRect r = RectOf(where).translated(shift);
        // The shadow goes before the sheet, which then covers it except for 3 pixels at the right
        // and bottom.
        p.fillRect(r.translated(3, 3), Shadow);
        p.fillRect(r, Qt::white);
        p.setPen(Qt::black);
        // drawRect with a pen one pixel wide covers one column and one row more than the
        // rectangle's size, so the size is cut by 1 to keep the border on the sheet.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // Page 0 stands for a sheet without a page: it gets its shadow, paper and border, and
        // nothing is drawn on it.
        if (page == 0) return;
        // The clip set below holds for this sheet only. Without save and restore it would still be
        // in force for the second sheet and cut that away.
        p.save();
        // The page is drawn where the printer prints it: inside the sheet's margins.
        const QRect printable = RectOf(PrintableArea(where, Page_)).translated(shift);
        p.setClipRect(printable);
        QtPageDevice device(p, Page_, QRectF(printable), Printer_.get());
        Source_.DrawPage(device, page);
        p.restore();
    };
    pageWindow(layout.First, Pages_.From);
    // In the two-page view the second sheet stays in place, blank, where no second page is shown.
    if (Pages_.TwoPages) pageWindow(layout.Second, SecondPageShown(Pages_) ? Pages_.To : 0);
}

} // namespace zorbix
