#include "gui/preview_window.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

#include "gui/qt_page_device.h"
#include "gui/qt_printer.h"
#include "gui/toolbar_images.h"

namespace zorbix {

namespace {

constexpr int GadgetPointSize = 10;
constexpr int FieldCharacters = 10;
const QColor Workspace(128, 128, 128);
const QColor Shadow(64, 64, 64);

// The client of the frame: the page windows on the workspace.
class PreviewArea : public QWidget {
  public:
    explicit PreviewArea(PreviewWindow& window) : Window_(window) { setAttribute(Qt::WA_OpaquePaintEvent); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Window_.PaintPages(p, size());
    }

  private:
    PreviewWindow& Window_;
};

QRect RectOf(const PreviewRect& r) { return QRect(r.X, r.Y, r.Width, r.Height); }

} // namespace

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
    Field_->setFixedWidth(QFontMetrics(gadgets).averageCharWidth() * FieldCharacters + 8);
    Field_->setFont(gadgets);
    ToolBar_->addWidget(Field_);
    AddGap(20);
    QAction* print = ToolBar_->addAction(ToolbarImage(CommandId::Print), "Print");
    Buttons_[PrintButton] = print;
    connect(print, &QAction::triggered, this, &PreviewWindow::PrintFromPreview);
    AddGap(20);
    connect(AddButton(DoneButton, "Done"), &QAction::triggered, this, &QDialog::accept);

    Area_ = new PreviewArea(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar_);
    layout->addWidget(Area_, 1);
    Refresh();
}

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

void PreviewWindow::PrintFromPreview() {
    Source_.Print();
    // Another printer or paper may have come with the print: a new page division.
    Printer_ = Printers_.Current();
    Page_ = PrinterGeometry(*Printer_);
    RebuildPreview(Pages_, Source_.PageCount(), TwoPagesEnabled(Page_));
    Refresh();
}

void PreviewWindow::Refresh() {
    Button(PreviousPageButton)->setEnabled(PreviousEnabled(Pages_));
    Button(NextPageButton)->setEnabled(NextEnabled(Pages_));
    Button(TwoPagesButton)->setEnabled(TwoPagesEnabled(Page_));
    Button(OnePageButton)->setChecked(!Pages_.TwoPages);
    Button(TwoPagesButton)->setChecked(Pages_.TwoPages);
    Field_->setText(QString::fromStdString(PreviewFieldText(Pages_)));
    Area_->update();
}

void PreviewWindow::PaintPages(QPainter& p, const QSize& area) {
    p.fillRect(QRect(QPoint(0, 0), area), Workspace);
    const PreviewLayout layout = LayoutPreview(area.width(), area.height(), Page_, Pages_.TwoPages);
    auto pageWindow = [&](const PreviewRect& where, std::uint32_t page) {
        const QRect r = RectOf(where);
        p.fillRect(r.translated(3, 3), Shadow);
        p.fillRect(r, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (page == 0) return;
        p.save();
        p.setClipRect(r);
        QtPageDevice device(p, Page_, QRectF(r), Printer_.get());
        Source_.DrawPage(device, page);
        p.restore();
    };
    pageWindow(layout.First, Pages_.From);
    if (Pages_.TwoPages) pageWindow(layout.Second, SecondPageShown(Pages_) ? Pages_.To : 0);
}

} // namespace zorbix
