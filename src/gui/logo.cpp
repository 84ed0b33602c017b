/*
 * Paints the start picture in code, from back to front: gradient, column of bytes, title over its
 * shadow, two lines of text and a frame. Draw runs once, at the first call of Logo, and later
 * calls return a reference to the same pixmap. A QPixmap needs a running QGuiApplication, so Logo
 * must not be called before there is one.
 */
#include "gui/logo.h"

#include <QLinearGradient>
#include <QPainter>

#include "commands/shell_texts.h"

namespace zorbix {

namespace {

QPixmap Draw() {
    QPixmap logo(LogoWidth, LogoHeight);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, LogoHeight);
    sky.setColorAt(0, QColor(16, 32, 88));
    sky.setColorAt(1, QColor(40, 96, 160));
    p.fillRect(logo.rect(), sky);

    // A column of code bytes behind the name.
    QFont mono("Liberation Mono");
    mono.setPixelSize(11);
    p.setFont(mono);
    p.setPen(QColor(120, 160, 220));
    const char* rows[] = {"55 8B EC 83 EC 08", "E8 4C 02 00 00", "FF 15 A0 40 40 00",
                          "85 C0 74 0E",       "8B 45 08 50",    "C9 C3"};
    // The baselines run from 28 to 28 + 15 * 5 = 103. The bound of 6 has to follow the number of
    // rows above.
    for (int i = 0; i < 6; ++i)
        p.drawText(18, 28 + 15 * i, rows[i]);

    QFont title("Liberation Serif");
    title.setPixelSize(54);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    p.setPen(QColor(0, 0, 0, 120));
    // The translucent black copy comes first, 3 pixels further right and down, so that the gold
    // title painted next covers all of it but a shadow.
    p.drawText(QRect(3, 93, LogoWidth, 70), Qt::AlignHCenter | Qt::AlignVCenter, "Orlenix");
    p.setPen(QColor(255, 214, 90));
    p.drawText(QRect(0, 90, LogoWidth, 70), Qt::AlignHCenter | Qt::AlignVCenter, "Orlenix");

    QFont sub("Liberation Sans");
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 160, LogoWidth, 24), Qt::AlignHCenter, "Windows Program Disassembler");
    sub.setPixelSize(13);
    p.setFont(sub);
    p.setPen(QColor(200, 215, 240));
    p.drawText(QRect(0, 186, LogoWidth, 20), Qt::AlignHCenter, QString("Version %1").arg(ProgramVersionText));

    p.setPen(QPen(QColor(255, 214, 90), 2));
    p.setBrush(Qt::NoBrush);
    // A pen 2 wide lies half on each side of its path, so the inset of 1 keeps the whole stroke
    // inside the picture: it covers 0 to 2 at the left and 318 to 320 at the right.
    p.drawRect(QRectF(1, 1, LogoWidth - 2, LogoHeight - 2));
    p.end();
    return logo;
}

} // namespace

const QPixmap& Logo() {
    static const QPixmap logo = Draw();
    return logo;
}

} // namespace zorbix
