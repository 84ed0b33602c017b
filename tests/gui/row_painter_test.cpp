// The rows as painted: a line's span in one colour and the rest in the other, at the fixed pitch.
#include "gui/row_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "gui/view_font.h"

namespace zorbix {
namespace {

TEST(RowPainter, AnImportReferenceWithAFindIsRedInsideItsSpanAndBlueOutside) {
    const std::string line = ":00401000 FF1500204000           call dword ptr [00402000]";
    ViewSlice slice;
    slice.Text.assign(line.begin(), line.end());
    ViewRow row{0, static_cast<std::uint32_t>(line.size())};
    // Both ends belong to the span: characters 10 to 14 are the five of "FF150", just after the
    // address and its space.
    row.SpanFirst = 10;
    row.SpanLast = 14;
    row.Colours = MarkColours(3);
    row.Plain = false;
    slice.Rows.push_back(row);

    QFont font = ViewFont(LogFont{});
    // Smoothing is turned off here and again on the painter: blended edge pixels would be neither
    // pure red nor pure blue and would count as other.
    font.setStyleStrategy(QFont::NoAntialias);
    const RowPainter rows(font, 14);
    QImage image(5 + rows.CharWidth() * static_cast<int>(line.size()) + 20, rows.LineHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        rows.Paint(p, slice, 1);
    }
    const int spanLeft = RowPainter::TextLeft + 10 * rows.CharWidth();
    // One past the last character, 14 + 1, because the test below leaves the right edge out.
    const int spanRight = RowPainter::TextLeft + 15 * rows.CharWidth();
    int red = 0, blue = 0, other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == qRgb(255, 255, 255)) continue;
            const bool inside = x >= spanLeft && x < spanRight;
            if (inside && c == qRgb(255, 0, 0))
                ++red;
            else if (!inside && c == qRgb(0, 0, 255))
                ++blue;
            else
                ++other;
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(blue, 100);
    // The strict check: one pixel of the wrong colour on either side of the span fails it.
    EXPECT_EQ(other, 0);
}

} // namespace
} // namespace zorbix
