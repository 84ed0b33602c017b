#pragma once
// The modal goto dialogs: Goto Page, and Goto Code Location for 32-bit and 16-bit listings.
// Each shows its data's texts in its edits; OK writes them back, Cancel leaves them.
#include <QDialog>
#include <string>
#include <vector>

#include "base/host.h"

class QLineEdit;

namespace zorbix {

// The dialogs' common shape: an explanation (if any), then a row per edit with its label.
class EntryDialog : public QDialog {
  public:
    QLineEdit* Edit(std::size_t i) const { return Edits_.at(i); }
    void accept() override;

  protected:
    struct Field {
        const char* Label;
        int MaxLength;
        std::string* Text;
    };
    EntryDialog(QWidget* parent, const char* caption, const char* explanation, std::vector<Field> fields);

  private:
    std::vector<Field> Fields_;
    std::vector<QLineEdit*> Edits_;
};

class GotoPageDialog : public EntryDialog {
  public:
    GotoPageDialog(QWidget* parent, GotoPageData& data);
};

class GotoLineDialog : public EntryDialog {
  public:
    GotoLineDialog(QWidget* parent, GotoLineData& data);
};

// The offset edit first, then the segment edit.
class GotoNELineDialog : public EntryDialog {
  public:
    GotoNELineDialog(QWidget* parent, GotoNELineData& data);
};

} // namespace zorbix
