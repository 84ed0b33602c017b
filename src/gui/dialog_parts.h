#pragma once
// What the program's dialogs share: their small sans font, the OK / Cancel row, and the way a
// modeless one reports its closing.
#include <QDialog>
#include <QDialogButtonBox>
#include <functional>

class QAbstractItemView;
class QWidget;

namespace zorbix {

// The dialogs' 8-point sans face.
void UseDialogFont(QWidget* dialog);
// Runs a modal dialog as a dialog should look: a caption with a close button only (no minimise
// or maximise, which a modal dialog cannot use) and at least as wide as its whole caption, which a
// window manager would cut otherwise. A fixed one keeps the size it opens with; a sizable one
// (the file, font and print dialogs, which grow or are worth growing) can be resized. Gives
// exec()'s result.
enum class ModalFrame { Fixed, Sizable };
int RunModalDialog(QDialog& dialog, ModalFrame frame = ModalFrame::Fixed);
// The width a caption needs in the window manager's frame, its buttons included.
int CaptionRoom(const QString& caption);

// "OK" (the default) and "Cancel", wired to the dialog's accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

// Return or Enter on a list's current entry does what a double-click on it does: entered(row).
void EnterActsAsDoubleClick(QAbstractItemView* list, std::function<void(int row)> entered);

// A modeless dialog that reports its closing once, however it closes: its button, Escape or the
// close box. Deleting it reports nothing.
class ModelessDialog : public QDialog {
  public:
    explicit ModelessDialog(QWidget* parent);

    std::function<void()> OnClosing;

  protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Closing();
    bool ClosingSent_ = false;
};

} // namespace zorbix
