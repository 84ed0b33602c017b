/*
 * Common parts for the Qt dialogs: widths taken from the caption, a modal run, OK and Cancel
 * buttons, Enter in lists and a closing notice for modeless dialogs. RunModalDialog settles window
 * flags and size before exec shows the window, with CaptionRoom as the least width. ModelessDialog
 * sends both done and closeEvent through Closing, whose flag lets the callback run once.
 */
#include "gui/dialog_parts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace zorbix {

void UseDialogFont(QWidget* dialog) { dialog->setFont(QFont(QStringLiteral("Sans Serif"), 8)); }

// A caption 200 pixels wide in the enlarged bold face gives 200 + 110 = 310.
int CaptionRoom(const QString& caption) {
    // Window managers draw captions in a bold face a little larger than the widgets' own, beside
    // the window's icon and its close button.
    QFont face = QApplication::font();
    face.setBold(true);
    face.setPointSizeF(face.pointSizeF() * 1.15);
    constexpr int IconAndButtons = 110;
    return QFontMetrics(face).horizontalAdvance(caption) + IconAndButtons;
}

int RunModalDialog(QDialog& dialog, ModalFrame frame) {
    // Changing the flags of a visible widget hides it, so this comes before exec.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const int room = CaptionRoom(dialog.windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        // A message box sizes itself to its text, and keeps that size: a spacer across its grid
        // widens it.
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                          grid->columnCount());
    } else if (frame == ModalFrame::Fixed) {
        // Its size fixed before the window is mapped, when window managers that read it decide
        // that it cannot be maximised.
        if (dialog.layout()) dialog.layout()->activate();
        // Activating the layout first brings the hints up to date. A hint of 250 by 120 with a
        // room of 310 fixes the dialog at 310 by 120.
        QSize size = dialog.sizeHint().expandedTo(dialog.minimumSizeHint());
        size.setWidth(std::max(size.width(), room));
        dialog.setFixedSize(size);
    } else if (dialog.minimumSizeHint().width() < room) {
        dialog.setMinimumWidth(room);
    }
    return dialog.exec();
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    // accept and reject are virtual, so OK runs a derived dialog's own accept.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

namespace {

// The filter is a child of the list it watches and is deleted with it, so nobody else has to own
// it.
class EnterFilter : public QObject {
  public:
    EnterFilter(QAbstractItemView* list, std::function<void(int)> entered)
        : QObject(list), List_(list), Entered_(std::move(entered)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Without a current row, Enter goes on to the list as usual. Returning true below swallows
        // the key, so it does not also press the dialog's default button.
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !List_->currentIndex().isValid()) return false;
        Entered_(List_->currentIndex().row());
        return true;
    }

  private:
    QAbstractItemView* List_;
    std::function<void(int)> Entered_;
};

} // namespace

void EnterActsAsDoubleClick(QAbstractItemView* list, std::function<void(int row)> entered) {
    list->installEventFilter(new EnterFilter(list, std::move(entered)));
}

ModelessDialog::ModelessDialog(QWidget* parent) : QDialog(parent) {
    setModal(false);
    UseDialogFont(this);
}

void ModelessDialog::Closing() {
    if (ClosingSent_) return;
    // Set before the callback, so that a callback which closes the dialog again does not run a
    // second time.
    ClosingSent_ = true;
    if (OnClosing) OnClosing();
}

void ModelessDialog::done(int result) {
    Closing();
    QDialog::done(result);
}

// QDialog::closeEvent rejects a visible dialog, which comes back through done; the flag makes that
// second call of Closing do nothing.
void ModelessDialog::closeEvent(QCloseEvent* event) {
    Closing();
    QDialog::closeEvent(event);
}

} // namespace zorbix
