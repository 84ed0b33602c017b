#pragma once
// The open and save dialogs: set up from the core's data transfer, which they write back when
// closed with a file chosen. Non-native, so each file type shows its own text.
#include <QFileDialog>
#include <QStringList>

#include "base/host.h"

namespace zorbix {

class FileOpenDialog : public QFileDialog {
  public:
    FileOpenDialog(QWidget* parent, OpenFileDialogData& data);
    void done(int result) override;

  private:
    OpenFileDialogData& Data_;
    QStringList Filters_;
};

class FileSaveDialog : public QFileDialog {
  public:
    FileSaveDialog(QWidget* parent, SaveFileDialogData& data);
    void done(int result) override;

  private:
    SaveFileDialogData& Data_;
};

} // namespace zorbix
