/*
 * Builds a table of glyph indexes and fixed cell metrics from a font, then draws listing rows by
 * placing those glyphs at computed pixel positions. Paint has RowRuns split each row into colour
 * runs and refills two scratch buffers for every run, so even this const method must not run on
 * two threads at once for one painter.
 */
#include "gui/row_painter.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <algorithm>

namespace zorbix {

RowPainter::RowPainter(const QFont& font, int lineHeight)
    : Raw_(QRawFont::fromFont(font)), LineHeight_(lineHeight), Underline_(font.underline()),
      StrikeOut_(font.strikeOut()) {
    const QFontMetrics metrics(font);
    CharWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    Ascent_ = metrics.ascent();
    // Listing text is 8-bit: one glyph per Latin-1 character.
    QString all(256, QChar());
    // Codes below 32 take the space's glyph, so a control byte in a row draws blank but still
    // fills its column.
    for (int c = 0; c < 256; ++c)
        all[c] = QChar(c < 32 ? ' ' : c);
    const QList<quint32> glyphs = Raw_.glyphIndexesForString(all);
    for (int c = 0; c < 256 && c < glyphs.size(); ++c)
        Glyphs_[static_cast<std::size_t>(c)] = glyphs[c];
}

void RowPainter::Paint(QPainter& p, const ViewSlice& slice, std::size_t rowCount, int scrollX) const {
    TextRun runs[3];
    QGlyphRun glyphRun;
    glyphRun.setRawFont(Raw_);
    glyphRun.setUnderline(Underline_);
    glyphRun.setStrikeOut(StrikeOut_);
    // Glyph positions lie on the baseline, so the first row starts at the ascent, not at 0.
    int y = Ascent_;
    for (std::size_t i = 0; i < std::min(rowCount, slice.Rows.size()); ++i, y += LineHeight_) {
        const ViewRow& row = slice.Rows[i];
        const std::string_view text = slice.RowText(row);
        const int count = RowRuns(row, runs);
        for (int r = 0; r < count; ++r) {
            const TextRun& run = runs[r];
            RunGlyphs_.resize(static_cast<qsizetype>(run.Length));
            RunPositions_.resize(static_cast<qsizetype>(run.Length));
            for (std::uint32_t k = 0; k < run.Length; ++k) {
                const std::uint32_t column = run.Start + k;
                // Without the cast, a byte above 127 could be a negative index where char is
                // signed.
                RunGlyphs_[k] = Glyphs_[static_cast<unsigned char>(text[column])];
                // With a pitch of 7 and scrollX 20, column 10 lands at 5 - 20 + 70 = 55.
                RunPositions_[k] = QPointF(TextLeft - scrollX + static_cast<int>(column) * CharWidth_, y);
            }
            glyphRun.setGlyphIndexes(RunGlyphs_);
            glyphRun.setPositions(RunPositions_);
            p.setPen(QColor(run.Colour.R, run.Colour.G, run.Colour.B));
            p.drawGlyphRun(QPointF(0, 0), glyphRun);
        }
    }
}

} // namespace zorbix
