// The open and save dialogs take the core's data and give back the file chosen.
#include <gtest/gtest.h>

#include <QDir>

#include "gui/file_dialogs.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

const std::vector<FileFilter> SaveFilters = {{"Asm List Files(*.alf)", {"*.alf"}}, {"All Files(*.*)", {"*.*"}}};

TEST(SaveDialog, StartsInItsFolderWithTheOfferedNameAndGivesBackTheChoice) {
    test::TempDir dir;
    SaveFileDialogData data{SaveFilters, dir.Path().string(), "prog.alf", true};
    {
        FileSaveDialog dialog(nullptr, data);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog.nameFilters(), (QStringList{"Asm List Files(*.alf) (*.alf)", "All Files(*.*) (*)"}));
        EXPECT_EQ(QDir(dialog.directory()).absolutePath().toStdString(), dir.Path().string());
        ASSERT_EQ(dialog.selectedFiles().size(), 1);
        EXPECT_EQ(dialog.selectedFiles().front().toStdString(), (dir.Path() / "prog.alf").string());
        dialog.reject();
    }
    EXPECT_EQ(data.Path, "prog.alf"); // Cancel keeps the data
    {
        FileSaveDialog dialog(nullptr, data);
        dialog.selectFile("other.alf");
        QMetaObject::invokeMethod(&dialog, "accept"); // as its accept button does
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(data.Path, (dir.Path() / "other.alf").string());
    data.AskBeforeOverwrite = false;
    FileSaveDialog dialog(nullptr, data);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

TEST(OpenDialog, ShowsItsTitleAndFilterAndGivesBackAnExistingFile) {
    test::TempDir dir;
    const std::string project = dir.Write("prog.opj", {1, 2, 3});
    OpenFileDialogData data{
        "Select Existing Project File", {{"opj Files(*.opj)", {"*.opj"}}}, 1, dir.Path().string(), ""};
    FileOpenDialog dialog(nullptr, data);
    EXPECT_EQ(dialog.windowTitle(), "Select Existing Project File");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.nameFilters(), QStringList{"opj Files(*.opj) (*.opj)"});
    EXPECT_EQ(QDir(dialog.directory()).absolutePath().toStdString(), dir.Path().string());
    dialog.selectFile("prog.opj");
    QMetaObject::invokeMethod(&dialog, "accept");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(data.Path, project);
    EXPECT_EQ(data.FilterIndex, 1u);
}

} // namespace
} // namespace zorbix
