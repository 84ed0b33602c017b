/*
 * Paints the toolbar and print preview icons with vector shapes instead of loading image files.
 * ToolbarImage and PreviewImage hand Picture a drawing function; Picture runs it on a transparent
 * 16 by 16 pixmap and adds a greyed copy for the disabled state. The shape helpers set their own
 * pen and brush and leave them set on the painter, so code that draws directly after a helper
 * inherits its colours unless it sets others.
 */
#include "gui/toolbar_images.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zorbix {

namespace {

// The coordinates below are written for this edge length; changing it alone would not scale the
// pictures.
constexpr int Size = 16;

// A sheet whose top right corner is cut by 4 pixels, with two lines for the fold. Page(p, 1, 1,
// 10, 13) cuts from (7, 1) to (11, 5) and the fold meets at (7, 5). The width must be more than 4.
void Page(QPainter& p, int x, int y, int w, int h) {
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + w - 4, y);
    path.lineTo(x + w, y + 4);
    path.lineTo(x + w, y + h);
    path.lineTo(x, y + h);
    path.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(x + w - 4, y, x + w - 4, y + 4);
    p.drawLine(x + w - 4, y + 4, x + w, y + 4);
}

// Rows are two pixels apart: y 5 and count 4 give lines at 5, 7, 9 and 11.
void Lines(QPainter& p, int x, int y, int w, int count) {
    p.setPen(QPen(QColor(96, 96, 96), 1));
    for (int i = 0; i < count; ++i)
        p.drawLine(x, y + 2 * i, x + w, y + 2 * i);
}

// The head is a triangle from the tip to two points 4.5 long, turned 35 degrees to either side of
// the shaft. For a tip at (15, 13) and a tail at (8, 13) they lie near (11.3, 10.4) and (11.3,
// 15.6). The two ends must differ, or the shaft has no direction.
void Arrow(QPainter& p, QPointF from, QPointF to, QColor colour) {
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
    // Runs from the tip back to the tail, so that turning the copies pivots them on the tip.
    QLineF line(to, from);
    QLineF a = line, b = line;
    a.setAngle(line.angle() + 35);
    b.setAngle(line.angle() - 35);
    a.setLength(4.5);
    b.setLength(4.5);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({to, a.p2(), b.p2()}));
}

// The handle is drawn first and the lens covers its inner end. An offset of 0.7 r on both axes is
// about 0.99 r from the centre, just at the rim.
void Magnifier(QPainter& p, qreal cx, qreal cy, qreal r) {
    p.setPen(QPen(QColor(120, 70, 20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.8, cy + r * 1.8));
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QPointF(cx, cy), r, r);
}

void Text(QPainter& p, QRect r, const char* text, QColor colour, int pixels) {
    QFont f("Liberation Sans");
    // Sized in pixels, not points, so the letters fit the picture at any screen resolution.
    f.setPixelSize(pixels);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

void Box(QPainter& p, int x, int y, int w, int h, QColor fill) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    p.drawRect(x, y, w, h);
}

const QColor DarkGreen(0, 128, 0);
const QColor DarkBlue(0, 0, 160);
const QColor DarkRed(160, 0, 0);

// A curved arrow to the right (a jump) or, mirrored, to the left (its return).
void Hook(QPainter& p, bool right, QColor colour) {
    // Mirrors about the middle of the picture: 11 stays 11 to the right and becomes 5 to the left.
    auto x = [right](qreal v) { return right ? v : Size - v; };
    QPainterPath hook;
    hook.moveTo(x(2), 14);
    hook.cubicTo(x(2), 4, x(8), 4, x(11), 6);
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    // Starts one pixel back from the curve's end, so the shaft overlaps it and leaves no gap.
    Arrow(p, QPointF(x(10), 5.5), QPointF(x(15), 9), colour);
}

// An arrow down into a frame of the stack (a call) or up out of it (its return).
void Stack(QPainter& p, bool down, QColor colour) {
    Box(p, 2, 9, 12, 6, QColor(220, 220, 255));
    // The call's tip stops at y 12, inside the box that spans 9 to 15; the return starts inside it
    // at 13 and leaves through the top.
    Arrow(p, QPointF(8, down ? 0 : 13), QPointF(8, down ? 12 : 1), colour);
}

// Shapes go on from back to front, each over the ones before. A command without a case gets a
// fully transparent picture.
void Draw(QPainter& p, CommandId id) {
    switch (id) {
    case CommandId::Open: {
        p.setPen(QPen(QColor(120, 90, 0), 1));
        p.setBrush(QColor(250, 210, 80));
        p.drawRect(1, 4, 12, 9);
        p.drawRect(1, 3, 5, 1);
        p.setBrush(QColor(255, 235, 140));
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
        break;
    }
    case CommandId::SaveText:
        Box(p, 1, 1, 13, 13, QColor(40, 70, 160));
        // Only the brush changes; the black pen left by Box outlines both rectangles.
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 9, 7, 5);
        break;
    case CommandId::FindText:
        Page(p, 1, 1, 10, 13);
        Lines(p, 3, 5, 5, 4);
        Magnifier(p, 9, 8, 3.5);
        break;
    case CommandId::FindNextButton:
        Magnifier(p, 6, 6, 4);
        Arrow(p, QPointF(8, 13), QPointF(15, 13), DarkGreen);
        break;
    case CommandId::GotoCodeStart:
        Page(p, 3, 1, 11, 14);
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(5, 3, 11, 3);
        Arrow(p, QPointF(8, 13), QPointF(8, 5), DarkBlue);
        break;
    case CommandId::GotoEntryPoint:
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(3, 1, 3, 15);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(14, 5), QPoint(4, 9)}));
        break;
    case CommandId::GotoPage:
        Page(p, 2, 1, 12, 14);
        Text(p, QRect(2, 3, 12, 12), "P", DarkBlue, 10);
        break;
    case CommandId::GotoCodeLocation:
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
        // The hairs stop 3 pixels short of the centre at (8, 8), which leaves space around the dot
        // of radius 1.8.
        p.drawLine(8, 0, 8, 5);
        p.drawLine(8, 11, 8, 16);
        p.drawLine(0, 8, 5, 8);
        p.drawLine(11, 8, 16, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
        break;
    case CommandId::ExecuteJump:
        Hook(p, true, DarkGreen);
        break;
    case CommandId::ReturnFromJump:
        Hook(p, false, DarkRed);
        break;
    case CommandId::ExecuteCall:
        Stack(p, true, DarkGreen);
        break;
    case CommandId::ReturnFromCall:
        Stack(p, false, DarkRed);
        break;
    case CommandId::Imports:
        Box(p, 7, 3, 8, 10, QColor(230, 230, 230));
        // The tip at 11 lies inside the box, which starts at 7. Exports reverses this: its arrow
        // starts inside the box and ends outside it.
        Arrow(p, QPointF(0, 8), QPointF(11, 8), DarkBlue);
        break;
    case CommandId::Exports:
        Box(p, 1, 3, 8, 10, QColor(230, 230, 230));
        Arrow(p, QPointF(5, 8), QPointF(16, 8), QColor(0, 0, 128));
        break;
    case CommandId::StringReferences:
        Text(p, QRect(0, 0, 16, 16), "\"a\"", DarkGreen, 11);
        break;
    case CommandId::Resources: // a dialog with a button
        Box(p, 1, 2, 14, 12, QColor(236, 233, 216));
        p.setPen(Qt::NoPen);
        p.setBrush(DarkBlue);
        p.drawRect(2, 3, 12, 3);
        Box(p, 8, 9, 5, 3, QColor(250, 250, 250));
        break;
    case CommandId::HexData:
        Page(p, 1, 1, 14, 14);
        Text(p, QRect(1, 3, 14, 12), "0F", DarkBlue, 8);
        break;
    case CommandId::HexCode:
        Box(p, 2, 2, 12, 12, QColor(60, 60, 60));
        p.setPen(QPen(Qt::black, 1));
        // Gives pins at x 4, 8 and 12, above and below the body.
        for (int i = 4; i <= 12; i += 4) {
            p.drawLine(i, 0, i, 2);
            p.drawLine(i, 14, i, 16);
        }
        Text(p, QRect(2, 2, 12, 12), "0F", QColor(255, 220, 80), 7);
        break;
    case CommandId::Print:
        Box(p, 1, 6, 14, 6, QColor(190, 190, 190));
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 5);
        // The lower sheet starts at 10, above the body's bottom edge at 12, so it covers part of
        // that edge.
        p.drawRect(4, 10, 8, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(DarkGreen);
        p.drawRect(12, 7, 2, 1);
        break;
    case CommandId::PrintPreview:
        Page(p, 1, 1, 11, 14);
        Lines(p, 3, 5, 6, 4);
        Magnifier(p, 10, 9, 3.5);
        break;
    case CommandId::ContextHelp: {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon(
            {QPoint(1, 1), QPoint(1, 13), QPoint(4, 10), QPoint(6, 15), QPoint(8, 14), QPoint(6, 9), QPoint(10, 9)}));
        Text(p, QRect(8, 0, 8, 12), "?", DarkBlue, 12);
        break;
    }
    default:
        break;
    }
}

// The print preview's buttons: previous and next page, one and two pages, done.
void DrawPreview(QPainter& p, int id) {
    // An id without a case, such as 24504, gives a transparent picture.
    switch (id) {
    case 24500:
        Arrow(p, QPointF(14, 8), QPointF(2, 8), DarkBlue);
        break;
    case 24501:
        Arrow(p, QPointF(2, 8), QPointF(14, 8), DarkBlue);
        break;
    case 24502:
        Page(p, 3, 1, 10, 14);
        Lines(p, 5, 5, 6, 4);
        break;
    case 24503:
        Page(p, 0, 2, 7, 12);
        Page(p, 8, 2, 7, 12);
        Lines(p, 2, 6, 3, 3);
        Lines(p, 10, 6, 3, 3);
        break;
    case 24505:
        p.setPen(QPen(DarkGreen, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 13), QPointF(14, 3)}));
        break;
    default:
        break;
    }
}

// A disabled button's picture: its shapes in light greys only, so that it reads as off at a
// glance whatever its colours (the style's own disabled form keeps much of them).
QPixmap Greyed(const QPixmap& image) {
    // This format has 32 bits per pixel, as the QRgb cast needs, and colours not multiplied by
    // alpha, so half-transparent edges get the right grey.
    QImage grey = image.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // DarkGreen has a qGray of 64, which gives 150 + 22 = 172.
            const int level = 150 + qGray(row[x]) * 90 / 255; // 150 (black) to 240 (white)
            // Alpha is kept, so the background stays clear and the edges stay smooth.
            row[x] = qRgba(level, level, level, qAlpha(row[x]));
        }
    }
    return QPixmap::fromImage(grey);
}

template <typename Drawing>
QIcon Picture(Drawing draw) {
    QPixmap image(Size, Size);
    // A new pixmap's pixels are undefined until filled.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // Painting must end before the pixmap is copied into the icon and read by Greyed.
    p.end();
    QIcon icon(image);
    icon.addPixmap(Greyed(image), QIcon::Disabled);
    return icon;
}

} // namespace

QIcon ToolbarImage(CommandId id) {
    return Picture([id](QPainter& p) { Draw(p, id); });
}

QIcon PreviewImage(int id) {
    return Picture([id](QPainter& p) { DrawPreview(p, id); });
}

} // namespace zorbix
