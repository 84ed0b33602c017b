// The open and save dialogs take the core's data and give back the file chosen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include "commands/file_commands.h"

#include "gui/file_dialogs.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

const std::vector<FileFilter> SaveFilters = {{"Asm List Files(*.alf)", {"*.alf"}}, {"All Files(*.*)", {"*.*"}}};

// One data object goes through three dialogs in turn: the first is cancelled, the second accepted,
// the third only built. Each reads what the one before left behind, so the order of the blocks
// matters.
TEST(SaveDialog, StartsInItsFolderWithTheOfferedNameAndGivesBackTheChoice) {
    test::TempDir dir;
    SaveFileDialogData data{SaveFilters, dir.Path().string(), "prog.alf", true};
    {
        FileSaveDialog dialog(nullptr, data);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        // Qt's option is the reverse of AskBeforeOverwrite: asking means that DontConfirmOverwrite
        // is off.
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        // Qt takes the patterns from the last parentheses of a filter, so they are appended even
        // where the text already shows them. "*.*" is passed on as "*", since a file name without
        // a dot would not match it otherwise.
        EXPECT_EQ(dialog.nameFilters(), (QStringList{"Asm List Files(*.alf) (*.alf)", "All Files(*.*) (*)"}));
        EXPECT_EQ(QDir(dialog.directory()).absolutePath().toStdString(), dir.Path().string());
        ASSERT_EQ(dialog.selectedFiles().size(), 1);
        // The data holds a bare name, yet the selection is the full path: the name is resolved
        // against the start folder.
        EXPECT_EQ(dialog.selectedFiles().front().toStdString(), (dir.Path() / "prog.alf").string());
        dialog.reject();
    }
    EXPECT_EQ(data.Path, "prog.alf"); // Cancel keeps the data
    {
        FileSaveDialog dialog(nullptr, data);
        dialog.selectFile("other.alf");
        // accept is protected in QFileDialog, so it is called by name through the meta-object. No
        // other.alf exists in the folder, so no overwrite question comes up to block the test.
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
    // The file has to be on disk: in ExistingFile mode Qt refuses a name it can't find and puts up
    // a message instead of accepting.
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

TEST(OpenDialog, GivesBackTheFileTypeChosenInItsList) {
    test::TempDir dir;
    const std::string program = dir.Write("prog.exe", {1, 2, 3});
    // FilterIndex counts from 1, so the number of filters is also the index of the last one.
    const std::size_t last = OpenFileFilters().size();
    for (const std::size_t chosen : {std::size_t{1}, std::size_t{2}, last}) {
        // It opens on the type chosen the time before.
        const std::uint32_t before = chosen == 1 ? static_cast<std::uint32_t>(last) : 1;
        OpenFileDialogData data{"Select File to Disassemble", OpenFileFilters(), before, dir.Path().string(), ""};
        FileOpenDialog dialog(nullptr, data);
        // The object names of the list and the name edit are those of Qt's own file dialog. A
        // native dialog has no such children, hence the null check.
        auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), static_cast<int>(last));
        // The data counts from 1 and the combo box from 0, so type 1 is row 0.
        EXPECT_EQ(types->currentIndex(), static_cast<int>(before - 1));
        types->setCurrentIndex(static_cast<int>(chosen - 1));
        // setCurrentIndex changes the row but doesn't send activated, which Qt keeps for a choice
        // made by the user, so the signal is sent by hand.
        types->activated(static_cast<int>(chosen - 1)); // as a choice in the list does
        // The whole name typed, as a person does who knows where the file is.
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(program));
        QMetaObject::invokeMethod(&dialog, "accept");
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << chosen;
        EXPECT_EQ(data.Path, program);
        EXPECT_EQ(data.FilterIndex, chosen);
    }
}

} // namespace
} // namespace zorbix
