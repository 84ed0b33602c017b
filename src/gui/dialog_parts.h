#pragma once
// What the program's dialogs share: their small sans font, the OK / Cancel row, and the way a
// modeless one reports its closing.
#include <QDialog>
#include <QDialogButtonBox>
#include <functional>

class QWidget;

namespace zorbix {

// The dialogs' 8-point sans face.
void UseDialogFont(QWidget* dialog);
// "OK" (the default) and "Cancel", wired to the dialog's accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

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
