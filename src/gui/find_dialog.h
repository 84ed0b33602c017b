#pragma once
// The modeless Find dialog: the text to find (up to 80 characters), match case, and the
// direction. Find Next sends the data to the core; closing it, by its button, Escape or the
// close box, sends the data one last time.
#include <functional>

#include "base/host.h"
#include "gui/dialog_parts.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zorbix {

class FindDialog : public ModelessDialog {
  public:
    FindDialog(QWidget* parent, const FindDialogData& data);

    QLineEdit* TextEdit() const { return Text_; }
    QCheckBox* MatchCaseBox() const { return MatchCase_; }
    QRadioButton* UpButton() const { return Up_; }
    QRadioButton* DownButton() const { return Down_; }
    QPushButton* FindNextButton() const { return FindNext_; }
    FindDialogData Data() const;

    std::function<void(const FindDialogData&)> OnFindNext;

  private:
    QLineEdit* Text_;
    QCheckBox* MatchCase_;
    QRadioButton* Up_;
    QRadioButton* Down_;
    QPushButton* FindNext_;
};

} // namespace zorbix
