/*
 * Builds the modal goto dialogs from one shared form: each dialog only supplies a caption, an
 * explanation and a list of fields. A field points at a string of the caller's data, which fills
 * its edit at the start and is written in accept(). The texts are passed on as typed; nothing here
 * parses or checks the numbers.
 */
#include "gui/goto_dialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/dialog_parts.h"

namespace zorbix {

namespace {

constexpr const char* Explanation32 =
    "Enter (in Hex) the value of the Code Offset you want to goto then press OK.\n\nIf the Code Offset entered is "
    "less than or greater than the available Code Offset values, it will be automatically set to the lowest or "
    "highest valid value.\n\nIf the Code Offset value entered is in the range of valid Code Offset values but not "
    "an exact match, the next lowest value will be selected automatically.";

constexpr const char* Explanation16 =
    "Enter (in Decimal) the value of the Code Segment and Enter (in Hex) the value of the Code Offset you want to "
    "goto then press OK.\n\nIf the value of the Offset entered are less than or greater than the available Code "
    "Offset values, it will be automatically set to the lowest or highest valid value.\n\nIf the Code Offset value "
    "entered is in the range of valid Code Offset values but not an exact match, the nearest value will be "
    "selected automatically.";

constexpr int ExplanationWidth = 300;

} // namespace

// The strings the fields point to must outlive the dialog, since accept() writes through them. At
// least one field is needed, because the first edit takes the focus.
EntryDialog::EntryDialog(QWidget* parent, const char* caption, const char* explanation, std::vector<Field> fields)
    : QDialog(parent), Fields_(std::move(fields)) {
    setWindowTitle(caption);
    UseDialogFont(this);
    auto* layout = new QVBoxLayout(this);
    // The first character is read, so the explanation may be empty but not null.
    if (*explanation) {
        auto* text = new QLabel(explanation);
        text->setWordWrap(true);
        text->setMinimumWidth(ExplanationWidth);
        layout->addWidget(text);
    }
    auto* form = new QFormLayout;
    for (const Field& f : Fields_) {
        auto* edit = new QLineEdit(QString::fromLatin1(f.Text->c_str()).left(f.MaxLength));
        edit->setMaxLength(f.MaxLength);
        // Room for two digits more than the limit plus 8 pixels: a field of 6 is as wide as 8
        // zeros and 8 pixels.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(f.MaxLength + 2, '0')) + 8);
        form->addRow(f.Label, edit);
        Edits_.push_back(edit);
    }
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
    Edits_.front()->setFocus();
    Edits_.front()->selectAll();
}

// Edits_ was filled in the order of Fields_, so one index serves both. Cancel goes through reject
// and does not come here, which leaves the caller's strings untouched.
void EntryDialog::accept() {
    for (std::size_t i = 0; i < Fields_.size(); ++i)
        *Fields_[i].Text = Edits_[i]->text().toLatin1().toStdString();
    QDialog::accept();
}

GotoPageDialog::GotoPageDialog(QWidget* parent, GotoPageData& data)
    : EntryDialog(parent, "Goto Page", "", {{"Page #", 6, &data.PageText}}) {}

// Eight hex digits hold any 32-bit offset and sixteen any 64-bit one.
GotoLineDialog::GotoLineDialog(QWidget* parent, GotoLineData& data)
    : EntryDialog(parent, data.Listing64 ? "Goto Code Location (64 Bit)" : "Goto Code Location (32 Bit)", Explanation32,
                  {{"Code Offset (Hex)", data.Listing64 ? 16 : 8, &data.OffsetText}}) {}

// The order sets the index for Edit(): 0 is the offset, which also gets the focus, 1 the segment.
// Four hex digits reach FFFF, the highest 16-bit offset.
GotoNELineDialog::GotoNELineDialog(QWidget* parent, GotoNELineData& data)
    : EntryDialog(parent, "Goto Code Location (16 Bit)", Explanation16,
                  {{"Code Offset (Hex)", 4, &data.OffsetText}, {"Code Seg (Decimal)", 4, &data.SegmentText}}) {}

} // namespace zorbix
