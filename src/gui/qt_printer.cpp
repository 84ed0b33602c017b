/*
 * Keeps one shared QPrinter in step with the stored choice and the printers Qt reports.
 */
#include "gui/qt_printer.h"

#include <QPrinterInfo>

namespace zorbix {

std::shared_ptr<QPrinter> QtPrinter::Current() {
    std::vector<std::string> available;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        available.push_back(name.toStdString());
    // Only a true result replaces the printer, so settings made on the object otherwise last from
    // call to call.
    if (ReconcilePrinter(Choice_, QPrinterInfo::defaultPrinterName().toStdString(), available)) {
        Printer_ = std::make_shared<QPrinter>(QPrinter::HighResolution);
        if (Choice_.Name.empty())
            Printer_->setOutputFormat(QPrinter::PdfFormat);
        else
            Printer_->setPrinterName(QString::fromStdString(Choice_.Name));
    }
    return Printer_;
}

void QtPrinter::KeepChoice() {
    if (!Printer_) return;
    // The empty name stands for PDF output, as Current reads it.
    Choice_.Name =
        Printer_->outputFormat() == QPrinter::PdfFormat ? std::string() : Printer_->printerName().toStdString();
}

} // namespace zorbix
