/*
 * Keeps the full text and its tail length, and fits the visible text again on each change and each
 * resize, so a widened label regains what it had dropped.
 */
#include "gui/status_label.h"

#include <QFontMetrics>
#include <algorithm>

namespace zorbix {

StatusLabel::StatusLabel(const QString& text) : QLabel(text), Full_(text) {}

void StatusLabel::Show(const QString& text, int tailLength) {
    if (text == Full_ && tailLength == Tail_) return;
    Full_ = text;
    // The clamp keeps the head's length in Fit from going negative.
    Tail_ = std::clamp<int>(tailLength, 0, static_cast<int>(text.size()));
    Fit();
}

// Any width will do: the text is fitted to the width the bar gives.
QSize StatusLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void StatusLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void StatusLabel::Fit() {
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width() - 2 * margin() - metrics.averageCharWidth();
    if (Tail_ == 0 || metrics.horizontalAdvance(Full_) <= room) return setText(Full_);
    const QString head = Full_.left(Full_.size() - Tail_);
    // With room 300 and a head of 220 the tail gets 80 pixels; a head wider than the room leaves
    // it 0.
    const int left = room - metrics.horizontalAdvance(head);
    setText(head + metrics.elidedText(Full_.right(Tail_), Qt::ElideMiddle, std::max(left, 0)));
}

} // namespace zorbix
