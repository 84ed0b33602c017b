/*
 * Lets the user choose printer, paper and orientation, and writes to the QPrinter only in accept,
 * so Cancel leaves it as it was. Each row of the printer box carries the printer's name as data,
 * and an empty name means the PDF file. Choosing a printer calls FillPapers, which loads Sizes_
 * and the paper box together, row for row; accept relies on that when it takes the paper by the
 * box's index.
 */
#include "gui/print_setup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zorbix {

namespace {

// The papers a PDF file offers.
QList<QPageSize> PdfPapers() {
    QList<QPageSize> sizes;
    for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter,
                                     QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid})
        sizes.append(QPageSize(id));
    return sizes;
}

} // namespace

PrintSetupDialog::PrintSetupDialog(QPrinter& printer, QWidget* parent)
    : QDialog(parent), Printer_(printer), Printers_(new QComboBox), Papers_(new QComboBox),
      Portrait_(new QRadioButton("&Portrait")), Landscape_(new QRadioButton("&Landscape")) {
    setWindowTitle("Print Setup");
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        Printers_->addItem(name, name);
    Printers_->addItem(PdfPrinterText, QString());
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
    // The PDF row was added last, hence count() - 1. findData gives -1 for a printer the system no
    // longer lists, and the first row is chosen then.
    const int current = pdf ? Printers_->count() - 1 : Printers_->findData(printer.printerName());
    Printers_->setCurrentIndex(std::max(0, current));
    FillPapers(printer.pageLayout().pageSize());
    // Connected only after the first filling: adding rows and setting the index above also change
    // the current row, and would have filled the papers from an empty Sizes_. value() returns a
    // copy, so the paper to keep outlasts the replacing of Sizes_, and an index of -1 gives an
    // invalid size instead of failing.
    connect(Printers_, &QComboBox::currentIndexChanged, this,
            [this] { FillPapers(Sizes_.value(Papers_->currentIndex())); });
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? Landscape_ : Portrait_)->setChecked(true);

    auto* printerGroup = new QGroupBox("Printer");
    auto* printerForm = new QFormLayout(printerGroup);
    printerForm->addRow("&Name:", Printers_);
    auto* paperGroup = new QGroupBox("Paper");
    auto* paperForm = new QFormLayout(paperGroup);
    paperForm->addRow("Si&ze:", Papers_);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(Portrait_);
    orientation->addWidget(Landscape_);
    // Adding the row makes the Paper group the parent of both radio buttons, and with a common
    // parent checking one clears the other.
    paperForm->addRow("Orientation:", orientation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerGroup);
    layout->addWidget(paperGroup);
    layout->addWidget(buttons);
}

void PrintSetupDialog::FillPapers(const QPageSize& keep) {
    const QString name = Printers_->currentData().toString();
    Sizes_ = name.isEmpty() ? PdfPapers() : QPrinterInfo::printerInfo(name).supportedPageSizes();
    // A printer that reports no sizes gets the PDF papers, so the box has something to offer.
    if (Sizes_.isEmpty()) Sizes_ = PdfPapers();
    // The paper in use stays chosen, offered even where the list lacks it.
    const auto kept =
        std::find_if(Sizes_.begin(), Sizes_.end(), [&](const QPageSize& s) { return s.isEquivalentTo(keep); });
    if (kept == Sizes_.end() && keep.isValid()) Sizes_.append(keep);
    Papers_->clear();
    // The first paper is chosen when none matches, which happens when the size to keep is invalid
    // and so was not appended.
    int chosen = 0;
    for (qsizetype i = 0; i < Sizes_.size(); ++i) {
        Papers_->addItem(Sizes_[i].name());
        if (Sizes_[i].isEquivalentTo(keep)) chosen = static_cast<int>(i);
    }
    Papers_->setCurrentIndex(chosen);
}

void PrintSetupDialog::accept() {
    const QString name = Printers_->currentData().toString();
    if (name.isEmpty()) {
        Printer_.setOutputFormat(QPrinter::PdfFormat);
    } else {
        Printer_.setOutputFormat(QPrinter::NativeFormat);
        Printer_.setPrinterName(name);
    }
    // Output format and printer are set first, then paper and orientation, so that these are put
    // on the printer just chosen. The test keeps an index of -1 from an empty box out of the list.
    if (Papers_->currentIndex() >= 0) Printer_.setPageSize(Sizes_[Papers_->currentIndex()]);
    Printer_.setPageOrientation(Landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QDialog::accept();
}

} // namespace zorbix
