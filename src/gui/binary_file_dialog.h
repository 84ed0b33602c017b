#pragma once
// The raw-binary dialog: the start offset of a file in no known format, and the 16-bit choice.
#include <QDialog>

#include "base/host.h"

class QCheckBox;
class QLineEdit;

namespace zorbix {

class BinaryFileDialog : public QDialog {
  public:
    // Shows data; OK writes the entries back into it, Cancel leaves it as it was.
    BinaryFileDialog(QWidget* parent, RawBinaryDialogData& data);

    QLineEdit* OffsetEdit() const { return Offset_; }
    QCheckBox* SixteenBitBox() const { return SixteenBit_; }

    void accept() override;

  private:
    RawBinaryDialogData& Data_;
    QLineEdit* Offset_;
    QCheckBox* SixteenBit_;
};

} // namespace zorbix
