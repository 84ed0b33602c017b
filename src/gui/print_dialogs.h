#pragma once
// The print dialog's data transfer, and the font dialog on the view font.
#include <QString>
#include <memory>
#include <string_view>

#include "base/host.h"

class QFont;
class QFontDialog;
class QPrintDialog;
class QPrinter;
class QWidget;

namespace zorbix {

// A PDF file that has no name yet is named after the document, in the current folder.
void NamePdfOutput(QPrinter& printer, std::string_view documentTitle);
// The dialog on the data's page range, page numbers chosen, no selection or current page.
void SetUpPrintDialog(QPrintDialog& dialog, const PrintDialogData& data);
// The range the user chose.
void TakePrintDialog(const QPrintDialog& dialog, PrintDialogData& data);

// The font dialog starting from the data: fixed-pitch faces only when it asks for them.
std::unique_ptr<QFontDialog> MakeFontDialog(const FontDialogData& data, QWidget* parent);
// What the dialog chose, into the data.
void TakeFontDialog(const QFont& font, FontDialogData& data);

} // namespace zorbix
