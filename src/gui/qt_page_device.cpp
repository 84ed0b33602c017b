/*
 * Turns a QPrinter's page into whole numbers and draws text on a QPainter in logical page units.
 * SelectFont and SetLogicalPage store their results and touch the painter only while it is active,
 * so both may be called before painting begins. Apply then puts the stored font and mapping on the
 * painter, and DrawText relies on them being there.
 */
#include "gui/qt_page_device.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <cmath>

#include "gui/view_font.h"

namespace zorbix {

PageGeometry PrinterGeometry(const QPrinter& printer) {
    PageGeometry g;
    // Clamped before the cast, which would turn -1 into 4294967295.
    g.DotsPerInchX = static_cast<std::uint32_t>(std::max(0, printer.logicalDpiX()));
    g.DotsPerInchY = static_cast<std::uint32_t>(std::max(0, printer.logicalDpiY()));
    g.Width = static_cast<std::uint32_t>(std::max(0, printer.width()));
    g.Height = static_cast<std::uint32_t>(std::max(0, printer.height()));
    g.Orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? PageOrientation::Landscape
                                                                                 : PageOrientation::Portrait;
    // The sheet and the margins around what the printer prints.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel), area = printer.pageRect(QPrinter::DevicePixel);
    g.PaperWidth = static_cast<std::uint32_t>(std::max(0.0, std::round(paper.width())));
    g.PaperHeight = static_cast<std::uint32_t>(std::max(0.0, std::round(paper.height())));
    // Measured from the paper's own corner: paper at 0 and an area at 118.4 give 118.
    g.PrintableLeft = static_cast<std::uint32_t>(std::max(0.0, std::round(area.left() - paper.left())));
    g.PrintableTop = static_cast<std::uint32_t>(std::max(0.0, std::round(area.top() - paper.top())));
    return g;
}

QtPageDevice::QtPageDevice(QPainter& painter, const PageGeometry& page, const QRectF& target,
                           const QPaintDevice* metrics)
    : Painter_(painter), Page_(page), Target_(target), Metrics_(metrics) {}

std::uint32_t QtPageDevice::SelectFont(const LogFont& font) {
    Font_ = ViewFont(font);
    // A pixel-sized font measures the same in logical units whatever the mapping.
    const QFontMetrics metrics(Font_, Metrics_);
    Ascent_ = metrics.ascent();
    // A printer may be measured before any job starts on it.
    if (Painter_.isActive()) Apply();
    return static_cast<std::uint32_t>(std::max(0, metrics.lineSpacing()));
}

void QtPageDevice::SetLogicalPage(double width, double height) {
    Mapping_ = QTransform();
    // The scale acts first, then the shift: with a target at x 50, 600 wide, and a logical width
    // of 300, x 10 lands at 70. A zero or negative size keeps the identity and avoids dividing by
    // zero.
    if (width > 0 && height > 0)
        Mapping_.translate(Target_.x(), Target_.y()).scale(Target_.width() / width, Target_.height() / height);
    if (Painter_.isActive()) Apply();
}

void QtPageDevice::DrawText(std::int32_t x, std::int32_t y, std::string_view text) {
    // Qt draws from the baseline while y is the top of the row: y 100 with an ascent of 12 draws
    // at 112.
    Painter_.drawText(QPointF(x, y + Ascent_), QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void QtPageDevice::Apply() {
    Painter_.setFont(Font_);
    Painter_.setTransform(Mapping_);
    Painter_.setPen(Qt::black);
}

} // namespace zorbix
