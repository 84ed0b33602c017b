#pragma once
// Paints the view model's rows: one glyph run per colour, each character on the font's fixed
// pitch. The glyphs of the 256 characters are looked up once per font, so a paint shapes no text.
#include <QFont>
#include <QRawFont>
#include <QVector>
#include <array>

#include "view/view_rows.h"

class QPainter;

namespace zorbix {

class RowPainter {
  public:
    RowPainter() = default;
    RowPainter(const QFont& font, int lineHeight);

    int LineHeight() const { return LineHeight_; }
    int CharWidth() const { return CharWidth_; }
    static constexpr int TextLeft = 5; // pixels from the left edge to the first character

    // Draws the first rowCount rows of slice from the top of the painter's device, shifted left
    // by scrollX pixels.
    void Paint(QPainter& p, const ViewSlice& slice, std::size_t rowCount, int scrollX = 0) const;

  private:
    QRawFont Raw_;
    std::array<quint32, 256> Glyphs_{};
    int LineHeight_ = 14;
    int CharWidth_ = 7;
    int Ascent_ = 11;
    bool Underline_ = false, StrikeOut_ = false;
    mutable QVector<quint32> RunGlyphs_;
    mutable QVector<QPointF> RunPositions_;
};

} // namespace zorbix
