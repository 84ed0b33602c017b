/*
 * Asks for a hex start offset and a 16-bit choice, working on a RawBinaryDialogData that the
 * caller owns. The constructor fills the widgets from it, and the OK button reaches accept, which
 * copies them back before the dialog closes. Only a reference is kept, so the data must outlive
 * the dialog.
 */
#include "gui/binary_file_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/dialog_parts.h"

namespace zorbix {

namespace {

constexpr const char* Explanation =
    "The file you have selected is not in Windows 32 Bit PE 32 Bit LE or 16 Bit NE Format. You can "
    "disassemble the contents of this file by specifying the byte offset (In Hex Format) to start the "
    "disassembly from and selecting OK.\n\n NOTE: File data will be treated as 32 Code when disassembled "
    "unless the checkbox below is checked for 16 Bit Disassembly.\n\nSelect Cancel to exit Binary File "
    "Disassembler.";

// Eight hex digits cover a 32-bit offset, up to FFFFFFFF.
constexpr int OffsetDigits = 8;

} // namespace

BinaryFileDialog::BinaryFileDialog(QWidget* parent, RawBinaryDialogData& data)
    : QDialog(parent), Data_(data), Offset_(new QLineEdit), SixteenBit_(new QCheckBox("Check For 16 Bit Disassembly")) {
    setWindowTitle("Binary File Disassembler");
    UseDialogFont(this);
    auto* text = new QLabel(Explanation);
    text->setWordWrap(true);
    text->setMinimumWidth(360);

    Offset_->setMaxLength(OffsetDigits);
    Offset_->setText(QString::fromStdString(data.OffsetText).left(OffsetDigits));
    // Room for ten zeros plus 8 pixels, so eight digits fit with space for the frame and cursor.
    Offset_->setFixedWidth(Offset_->fontMetrics().horizontalAdvance(QString(OffsetDigits + 2, '0')) + 8);
    SixteenBit_->setChecked(data.Check16Bit);

    auto* offsetRow = new QHBoxLayout;
    offsetRow->addWidget(new QLabel("Start Disassembly from Offset:"));
    offsetRow->addWidget(Offset_);
    offsetRow->addWidget(new QLabel("Hex"));
    offsetRow->addStretch();

    // Attaching the layout to the dialog makes the widgets placed in it children of the dialog,
    // which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(offsetRow);
    layout->addWidget(SixteenBit_);
    layout->addWidget(OkCancelButtons(this));
    Offset_->setFocus();
    Offset_->selectAll();
}

// The offset goes back as typed, without being parsed. The write comes before the base call, so
// the data is current when that call ends the dialog.
void BinaryFileDialog::accept() {
    Data_.OffsetText = Offset_->text().toStdString();
    Data_.Check16Bit = SixteenBit_->isChecked();
    QDialog::accept();
}

} // namespace zorbix
