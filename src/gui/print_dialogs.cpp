/*
 * Moves print and font choices between the program's plain data structs and Qt's dialogs. For each
 * dialog one function prepares it from the data and another reads the result back; showing it in
 * between is left to the caller. NamePdfOutput stands apart and gives a PDF printer a file name.
 */
#include "gui/print_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

namespace zorbix {

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

void NamePdfOutput(QPrinter& printer, std::string_view documentTitle) {
    // A name already set is kept, so repeated calls do not rename the output.
    if (printer.outputFormat() != QPrinter::PdfFormat || !printer.outputFileName().isEmpty()) return;
    // Drops the folder and the last extension: "work/app.v2.exe" becomes "app.v2", then
    // "app.v2.pdf".
    QString name = QFileInfo(Text(documentTitle)).completeBaseName();
    if (name.isEmpty()) name = QStringLiteral("listing");
    // Made absolute now, so a later change of the current folder does not move the file.
    printer.setOutputFileName(QDir::current().absoluteFilePath(name + ".pdf"));
}

void SetUpPrintDialog(QPrintDialog& dialog, const PrintDialogData& data) {
    // setOptions replaces the whole set, which is how selection and current page stay off.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies);
    dialog.setMinMax(static_cast<int>(data.MinPage), static_cast<int>(data.MaxPage));
    dialog.setFromTo(static_cast<int>(data.FromPage), static_cast<int>(data.ToPage));
    dialog.setPrintRange(QAbstractPrintDialog::PageRange);
}

void TakePrintDialog(const QPrintDialog& dialog, PrintDialogData& data) {
    data.AllPages = dialog.printRange() != QAbstractPrintDialog::PageRange;
    // With any choice but a page range, FromPage and ToPage keep their former values.
    if (data.AllPages) return;
    data.FromPage = static_cast<std::uint32_t>(std::max(1, dialog.fromPage()));
    // A reversed range shrinks to its first page: 5 to 3 gives 5 to 5.
    data.ToPage = static_cast<std::uint32_t>(std::max(dialog.fromPage(), dialog.toPage()));
}

std::unique_ptr<QFontDialog> MakeFontDialog(const FontDialogData& data, QWidget* parent) {
    QFont start(Text(data.FaceName));
    // Qt accepts only positive sizes; otherwise the default size stays.
    if (data.PointSize > 0) start.setPointSizeF(data.PointSize);
    // Qt's weights run from 1 to 1000, so 0 becomes 1.
    start.setWeight(static_cast<QFont::Weight>(std::clamp(data.Weight, 1, 1000)));
    start.setItalic(data.Italic);
    start.setUnderline(data.Underline);
    start.setStrikeOut(data.StrikeOut);
    // A face the system knows by another name ("Courier New" for its metric twin): the one drawn.
    if (!QFontDatabase::families().contains(start.family())) start.setFamily(QFontInfo(start).family());
    const QString style = Text(data.StyleText);
    // Checked after the family is settled, because the styles are looked up under the final name.
    // A style the family lacks is ignored, leaving weight and italic to decide.
    if (data.UseStyleText && QFontDatabase::styles(start.family()).contains(style)) start.setStyleName(style);
    // The parent would delete the dialog as well, so the returned pointer must be released before
    // the parent goes.
    auto dialog = std::make_unique<QFontDialog>(start, parent);
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    dialog->setOption(QFontDialog::MonospacedFonts, data.FixedPitchOnly);
    return dialog;
}

void TakeFontDialog(const QFont& font, FontDialogData& data) {
    data.FaceName = font.family().toStdString();
    // This is -1 for a font sized in pixels, which MakeFontDialog treats as no size given.
    data.PointSize = font.pointSizeF();
    data.Weight = font.weight();
    data.Italic = font.italic();
    data.Underline = font.underline();
    data.StrikeOut = font.strikeOut();
    data.StyleText = (font.styleName().isEmpty() ? QFontDatabase::styleString(font) : font.styleName()).toStdString();
}

} // namespace zorbix
