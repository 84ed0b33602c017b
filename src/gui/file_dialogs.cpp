#include "gui/file_dialogs.h"

#include <QFile>

#include "gui/file_dialog_filters.h"

namespace zorbix {

namespace {

void SetUp(QFileDialog& dialog, const std::vector<FileFilter>& filters, const std::string& folder) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(DialogNameFilters(filters));
    dialog.setDirectory(QFile::decodeName(folder.c_str()));
}

// The chosen file, whole; empty when there is none.
std::string ChosenFile(const QFileDialog& dialog) {
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::string() : QFile::encodeName(files.front()).toStdString();
}

} // namespace

FileOpenDialog::FileOpenDialog(QWidget* parent, OpenFileDialogData& data)
    : QFileDialog(parent, QString::fromStdString(data.Title)), Data_(data), Filters_(DialogNameFilters(data.Filters)) {
    SetUp(*this, data.Filters, data.InitialDir);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    if (data.FilterIndex >= 1 && data.FilterIndex <= static_cast<std::uint32_t>(Filters_.size()))
        selectNameFilter(Filters_[static_cast<qsizetype>(data.FilterIndex - 1)]);
}

void FileOpenDialog::done(int result) {
    const std::string chosen = ChosenFile(*this);
    if (result == QDialog::Accepted && !chosen.empty()) {
        Data_.Path = chosen;
        Data_.FilterIndex =
            static_cast<std::uint32_t>(std::max<qsizetype>(Filters_.indexOf(selectedNameFilter()), 0) + 1);
    } else {
        result = QDialog::Rejected;
    }
    QFileDialog::done(result);
}

FileSaveDialog::FileSaveDialog(QWidget* parent, SaveFileDialogData& data) : QFileDialog(parent), Data_(data) {
    SetUp(*this, data.Filters, data.InitialDir);
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptSave);
    setOption(QFileDialog::DontConfirmOverwrite, !data.AskBeforeOverwrite);
    selectFile(QFile::decodeName(data.Path.c_str()));
}

void FileSaveDialog::done(int result) {
    const std::string chosen = ChosenFile(*this);
    if (result == QDialog::Accepted && !chosen.empty())
        Data_.Path = chosen;
    else
        result = QDialog::Rejected;
    QFileDialog::done(result);
}

} // namespace zorbix
