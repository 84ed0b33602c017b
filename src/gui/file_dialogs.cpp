#include "gui/file_dialogs.h"

#include <QFile>
#include <QHeaderView>
#include <QTreeView>

#include "gui/file_dialog_filters.h"

namespace zorbix {

namespace {

// Wide enough that the Size, Type and Date Modified columns show beside the names, and the long
// first file type shows whole.
constexpr int DialogWidth = 860, DialogHeight = 540;

void SetUp(QFileDialog& dialog, const std::vector<FileFilter>& filters, const std::string& folder) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(DialogNameFilters(filters));
    dialog.setDirectory(QFile::decodeName(folder.c_str()));
    dialog.resize(DialogWidth, DialogHeight);
    // The names take the room the other columns do not need.
    if (auto* details = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

// The number (from 1) of the file type chosen: some Qt versions give the filter back as the list
// shows it, without its hidden patterns.
std::uint32_t ChosenFilter(const QFileDialog& dialog, const QStringList& shown,
                           const std::vector<FileFilter>& filters) {
    const QString chosen = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (chosen == shown[i] || chosen == QString::fromStdString(filters[static_cast<std::size_t>(i)].Text))
            return static_cast<std::uint32_t>(i + 1);
    return 1;
}

// The chosen file, whole; empty when there is none.
std::string ChosenFile(const QFileDialog& dialog) {
    // Paths are turned back into bytes in the file system's encoding, the reverse of the
    // decodeName calls used for setup.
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
        Data_.FilterIndex = ChosenFilter(*this, Filters_, Data_.Filters);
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

// Only the path is written back; the chosen filter is not reported.
void FileSaveDialog::done(int result) {
    const std::string chosen = ChosenFile(*this);
    if (result == QDialog::Accepted && !chosen.empty())
        Data_.Path = chosen;
    else
        result = QDialog::Rejected;
    QFileDialog::done(result);
}

} // namespace zorbix
