/*
 * Gives dialogs a common font and button row, and funnels the ways a modeless dialog can close
 * into one OnClosing call.
 */
#include "gui/dialog_parts.h"

#include <QCloseEvent>
#include <QPushButton>

namespace zorbix {

void UseDialogFont(QWidget* dialog) { dialog->setFont(QFont(QStringLiteral("Sans Serif"), 8)); }

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    // QDialog::accept and reject are virtual, so a dialog's own override runs.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

ModelessDialog::ModelessDialog(QWidget* parent) : QDialog(parent) {
    setModal(false);
    UseDialogFont(this);
}

void ModelessDialog::Closing() {
    if (ClosingSent_) return;
    // Set before the callback, so a close started from inside it is not reported again. It is
    // never reset.
    ClosingSent_ = true;
    if (OnClosing) OnClosing();
}

void ModelessDialog::done(int result) {
    Closing();
    QDialog::done(result);
}

void ModelessDialog::closeEvent(QCloseEvent* event) {
    // The base handler rejects a visible dialog, which leads to done and a second Closing call
    // that the flag stops.
    Closing();
    QDialog::closeEvent(event);
}

} // namespace zorbix
