#pragma once
// The print setup dialog: the printer (every printer the system knows, and "Print to File (PDF)")
// and its paper, size and orientation. OK puts the choice on the printer object.
#include <QDialog>
#include <QList>
#include <QPageSize>

class QComboBox;
class QPrinter;
class QRadioButton;

namespace zorbix {

inline constexpr const char* PdfPrinterText = "Print to File (PDF)";

class PrintSetupDialog : public QDialog {
  public:
    PrintSetupDialog(QPrinter& printer, QWidget* parent);

    QComboBox* PrinterBox() const { return Printers_; }
    QComboBox* PaperBox() const { return Papers_; }
    QRadioButton* LandscapeButton() const { return Landscape_; }

    void accept() override;

  private:
    // The paper sizes of the printer chosen in the box, the current one kept where it can be.
    void FillPapers(const QPageSize& keep);

    QPrinter& Printer_;
    QComboBox* Printers_;
    QComboBox* Papers_;
    QRadioButton* Portrait_;
    QRadioButton* Landscape_;
    QList<QPageSize> Sizes_;
};

} // namespace zorbix
