/*
 * Gives the core its message boxes, dialogs, cursors and progress display on top of the frame, and
 * holds back much of this while there is no frame. Modal dialogs run until closed and return an
 * Answer. The find, list and drawn dialog windows are held in QPointers and send the user's
 * actions through the frame's RunEvent, but report their closing straight to the core's context.
 * Status and progress are only noted at first; ShowPending puts them on screen, called from Pump
 * while a command runs or from a timer once the event loop is back.
 */
#include "gui/qt_host.h"

#include <QApplication>
#include <QCursor>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProgressBar>
#include <QTimer>

#include "commands/dialog_commands.h"
#include "commands/search_commands.h"
#include "gui/binary_file_dialog.h"
#include "gui/dialog_parts.h"
#include "gui/file_dialogs.h"
#include "gui/goto_dialogs.h"
#include "gui/help_window.h"
#include "gui/hex_dialogs.h"
#include "gui/preview_window.h"
#include "gui/print_dialogs.h"
#include "gui/print_setup_dialog.h"
#include "gui/qt_print_job.h"
#include "gui/sdi_dec_frame.h"
#include "gui/status_label.h"
#include "gui/zorbix_about_dlg.h"
#include "gui/zorbix_window.h"

namespace zorbix {

namespace {

// A command may report progress thousands of times a second; at 30 ms the screen is brought up to
// date about 33 times a second at most.
constexpr qint64 PumpIntervalMs = 30;
// How far along the frame's edge the windows of this host open, clear of one another's captions.
constexpr int HexCodeShift = 120, HexDataShift = 0, HelpWindowShift = 160, DrawnDialogShift = 200;

// A string_view need not end in a zero, so the length is passed along.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

template <class Dialog, class Data>
Answer RunModal(QWidget* parent, Data& data) {
    Dialog dialog(parent, data);
    return RunModalDialog(dialog) == QDialog::Accepted ? Answer::Ok : Answer::Cancel;
}

// A modeless window opens next to the frame (below it, or to its right), so that it hides none
// of the listing.
void ShowBeside(QWidget* frame, QWidget* window, bool below, int shift) {
    const QRect f = frame->frameGeometry();
    // Qt sets WA_Resized once a widget has been given a size explicitly; only a window without one
    // is fitted to its contents.
    if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize(); // a size of its own stays
    // Moved before it is shown, so that the window does not appear elsewhere first.
    window->move(below ? f.bottomLeft() + QPoint(shift, 8) : f.topRight() + QPoint(8, shift));
    window->show();
}

// A window of the core's: its closing is reported once, then it goes.
template <class Dialog>
void Release(QPointer<Dialog>& window) {
    // A QPointer turns null by itself when its window is deleted, so a window that is already gone
    // is simply passed over.
    if (!window) return;
    // The core asked for this closing and need not be told of it. With the handler cleared first,
    // the deletion cannot call back into the core.
    window->OnClosing = nullptr;
    delete window.data();
}

} // namespace

Answer QtHost::Message(std::string_view title, std::string_view text, MessageKind kind) {
    return Box(Frame_, title, text, kind);
}

// Puts what failed below the text, after an empty line, with the reason behind a colon. With
// "a.exe" and "not found" the last line reads "a.exe: not found"; without a reason the colon is
// left out too.
void QtHost::Failure(std::string_view title, std::string_view text, std::string_view what, std::string_view reason) {
    std::string full(text);
    full += "\n\n";
    full += what;
    if (!reason.empty()) {
        full += ": ";
        full += reason;
    }
    Box(Frame_, title, full, MessageKind::Info);
}

Answer QtHost::Box(QWidget* owner, std::string_view title, std::string_view text, MessageKind kind) {
    const bool question = kind == MessageKind::Question;
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::NoIcon, Text(title), Text(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    // Modal boxes show the wait cursor's opposite: the user is asked something.
    if (WaitDepth_ > 0) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = RunModalDialog(box);
    if (WaitDepth_ > 0) QGuiApplication::restoreOverrideCursor();
    if (!question) return Answer::Ok;
    // Any result but Yes counts as No, closing the box with Escape included.
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void QtHost::Beep() { QApplication::beep(); }

void QtHost::StatusText(std::string_view text) {
    // Only the latest text is kept. Of several texts within one pump interval the user sees the
    // last.
    Status_.assign(text);
    ArmShowPending();
    Pump();
}

void QtHost::ProgressBegin() {
    Progress_ = 0;
    if (Frame_) {
        Frame_->View()->ProgressBar()->setValue(0);
        Frame_->View()->ProgressBar()->show();
    }
    Pump();
}

void QtHost::ProgressSet(unsigned percent) {
    Progress_ = static_cast<int>(percent > 100 ? 100 : percent);
    ArmShowPending();
    Pump();
}

void QtHost::ProgressEnd() {
    // This has to come before hide(): ShowPending passes the value on only to a visible bar.
    ShowPending();
    if (Frame_) Frame_->View()->ProgressBar()->hide();
}

void QtHost::ArmShowPending() {
    Pending_ = true;
    // Shown at the next pump, or once the event loop runs again after the command.
    if (ShowArmed_ || !Frame_) return;
    ShowArmed_ = true;
    // Tied to the frame: a host that outlives its frame gets no call.
    QTimer::singleShot(0, Frame_, [this] {
        // Cleared when the timer fires, so that the next report can start a new one. ShowPending
        // does nothing if a pump has already shown the news.
        ShowArmed_ = false;
        ShowPending();
    });
}

void QtHost::ShowPending() {
    if (!Pending_ || !Frame_) return;
    Pending_ = false;
    const QString status = Text(Status_);
    Frame_->StatusLabel()->Show(status);
    // The status label is set in any case, the bar only while a progress run has it on screen.
    if (Frame_->View()->ProgressBar()->isVisible()) Frame_->View()->ProgressBar()->setValue(Progress_);
}

void QtHost::WaitCursor(bool on) {
    if (on) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++WaitDepth_;
    } else if (WaitDepth_ > 0) {
        QGuiApplication::restoreOverrideCursor();
        --WaitDepth_;
    }
}

void QtHost::Repaint() {
    if (Frame_) Frame_->View()->ShowTopLine();
}

Answer QtHost::RawBinaryDialog(RawBinaryDialogData& data) { return RunModal<BinaryFileDialog>(Frame_, data); }
// Inside the class the method's name hides the dialog class of the same name, so the class needs
// its namespace in front.
Answer QtHost::GotoPageDialog(GotoPageData& data) { return RunModal<zorbix::GotoPageDialog>(Frame_, data); }
Answer QtHost::GotoLineDialog(GotoLineData& data) { return RunModal<zorbix::GotoLineDialog>(Frame_, data); }
Answer QtHost::GotoNELineDialog(GotoNELineData& data) { return RunModal<zorbix::GotoNELineDialog>(Frame_, data); }

void QtHost::MovePointerDown(int pixels) {
    // Platforms that do not let a program move the pointer ignore it.
    QCursor::setPos(QCursor::pos() + QPoint(0, pixels));
}

void QtHost::ShowFindDialog(const FindDialogData& data) {
    if (Find_ || !Frame_) return;
    auto* dialog = new FindDialog(Frame_, data);
    dialog->OnFindNext = [this](const FindDialogData& sent) {
        // The handler keeps its own copy of what was sent and so does not depend on the dialog
        // still being there when it runs.
        Frame_->RunEvent([sent](CommandContext& c) { FindDialogMessage(c, sent, false); });
    };
    // Closing clears the core's flag even while a command runs.
    dialog->OnClosing = [this, dialog] {
        // This goes to the context directly and not through RunEvent, unlike Find Next above.
        FindDialogMessage(Frame_->Context(), dialog->Data(), true);
        // The dialog is still inside its own closing code here. deleteLater puts the deletion off
        // until control is back in the event loop.
        dialog->deleteLater();
    };
    Find_ = dialog;
    ShowBeside(Frame_, dialog, true, 0);
}

void QtHost::CloseFindDialog() { Release(Find_); }

void QtHost::FindDialogCaption(std::string_view caption) {
    if (Find_) Find_->setWindowTitle(Text(caption));
}

void QtHost::ShowListWindow(const ListWindowData& data) {
    QPointer<ReferenceListDialog>& slot = Lists_[static_cast<int>(data.Kind)];
    // Each kind has at most one window. A second request while it is open changes nothing, neither
    // its rows nor its place.
    if (slot || !Frame_) return;
    ReferenceListDialog* dialog = nullptr;
    switch (data.Kind) {
    case ListWindow::Imports:
        dialog = new ImportDialog(Frame_, data);
        break;
    case ListWindow::Exports:
        dialog = new ExportDialog(Frame_, data);
        break;
    case ListWindow::Strings:
        dialog = new DataDialog(Frame_, data);
        break;
    case ListWindow::Resources:
        dialog = new ResourceListDialog(Frame_, data);
        break;
    }
    // The handlers outlast this call, so they capture the kind by value and not the caller's data.
    const ListWindow kind = data.Kind;
    dialog->OnDoubleClicked = [this, kind](int row) {
        // A negative row means that no row was hit. It is dropped before the cast, which would
        // turn it into a huge index.
        if (row >= 0)
            Frame_->RunEvent(
                [kind, row](CommandContext& c) { ListDoubleClicked(c, kind, static_cast<std::size_t>(row)); });
    };
    dialog->OnClosing = [this, kind, dialog] {
        ListClosed(Frame_->Context(), kind);
        dialog->deleteLater();
    };
    slot = dialog;
    // Each step of the kind's value opens the window 40 pixels lower at the frame's right edge,
    // which leaves the captions of the others in view.
    ShowBeside(Frame_, dialog, false, 40 * static_cast<int>(kind));
}

void QtHost::CloseListWindow(ListWindow kind) { Release(Lists_[static_cast<int>(kind)]); }

void QtHost::ListMessage(ListWindow owner, std::string_view title, std::string_view text) {
    ReferenceListDialog* window = Lists_[static_cast<int>(owner)];
    // A message belongs to the list window it is about and falls back to the frame when that
    // window is closed. The cast gives both branches one pointer type.
    Box(window ? static_cast<QWidget*>(window) : Frame_, title, text, MessageKind::Info);
}

std::optional<std::size_t> QtHost::ChooseDialog(const std::vector<std::string>& names) {
    QStringList items;
    // In Latin-1 each byte is one character, so no byte of a name is lost or refused.
    for (const std::string& name : names)
        items.push_back(QString::fromLatin1(name));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(DialogOwner(), "Show Dialog", "Dialog to Draw:", items, 0, false, &ok);
    if (!ok) return std::nullopt;
    const qsizetype row = items.indexOf(chosen);
    if (row < 0) return std::nullopt;
    return static_cast<std::size_t>(row);
}

DialogBaseUnits QtHost::MeasureDialogFont(const DialogFont& font) { return MeasureDialogTemplateFont(font); }

void QtHost::ShowDialogDrawing(const DialogDrawing& drawing) {
    if (!Frame_) return;
    // A new drawing takes the place of the old window, where the lists keep theirs. Release clears
    // the old handler, so the core hears of no closing in between.
    Release(Drawn_);
    auto* dialog = new DrawnDialog(Frame_, drawing);
    dialog->OnDoubleClicked = [this](std::optional<std::size_t> control) {
        Frame_->RunEvent([control](CommandContext& c) { DrawnDialogDoubleClicked(c, control); });
    };
    dialog->OnClosing = [this, dialog] {
        DrawnDialogClosed(Frame_->Context());
        dialog->deleteLater();
    };
    Drawn_ = dialog;
    ShowBeside(Frame_, dialog, false, DrawnDialogShift);
}

void QtHost::CloseDialogDrawing() { Release(Drawn_); }

Answer QtHost::OpenFileDialog(OpenFileDialogData& data) {
    FileOpenDialog dialog(Frame_ ? static_cast<QWidget*>(Frame_->View()) : nullptr, data);
    return RunModalDialog(dialog, ModalFrame::Sizable) == QDialog::Accepted ? Answer::Ok : Answer::Cancel;
}

Answer QtHost::SaveFileDialog(SaveFileDialogData& data) {
    FileSaveDialog dialog(Frame_, data);
    return RunModalDialog(dialog, ModalFrame::Sizable) == QDialog::Accepted ? Answer::Ok : Answer::Cancel;
}

QWidget* QtHost::DialogOwner() const {
    // While the preview is open it is the active modal window and blocks the frame. A print dialog
    // started from it has to belong to it, not to the frame behind.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return Frame_;
}

Answer QtHost::PrintDialog(PrintDialogData& data) {
    const std::shared_ptr<QPrinter> printer = Printers_.Current();
    // The name is set before the dialog is built on the printer, so that the dialog starts out
    // with it.
    NamePdfOutput(*printer, data.DocumentTitle);
    QPrintDialog dialog(printer.get(), DialogOwner());
    SetUpPrintDialog(dialog, data);
    // On Cancel this returns before the data is filled and before KeepChoice is called.
    if (RunModalDialog(dialog, ModalFrame::Sizable) != QDialog::Accepted) return Answer::Cancel;
    TakePrintDialog(dialog, data);
    Printers_.KeepChoice();
    return Answer::Ok;
}

void QtHost::PrintSetupDialog() {
    zorbix::PrintSetupDialog dialog(*Printers_.Current(), Frame_);
    if (RunModalDialog(dialog) == QDialog::Accepted) Printers_.KeepChoice();
}

std::unique_ptr<PrintJob> QtHost::Printer() {
    return std::make_unique<QtPrintJob>(*Printers_.Current(), DialogOwner());
}

void QtHost::PrintPreview(PreviewSource& source) {
    PreviewWindow window(Printers_, source, Frame_);
    if (Frame_) {
        // Over the frame's client area: everything below the menu bar.
        const int menu = Frame_->menuBar()->height();
        // The preview is a window of its own and takes screen coordinates. With a menu bar 24
        // high, a frame of 800 x 600 gives it 800 x 576, starting just below the menu.
        window.setGeometry(
            QRect(Frame_->mapToGlobal(QPoint(0, menu)), QSize(Frame_->width(), Frame_->height() - menu)));
    }
    // Does not return until the preview is closed, which is why the window can hold a plain
    // reference to the source.
    window.exec();
}

Answer QtHost::FontDialog(FontDialogData& data) {
    const std::unique_ptr<QFontDialog> dialog = MakeFontDialog(data, Frame_ ? Frame_->View() : nullptr);
    if (RunModalDialog(*dialog, ModalFrame::Sizable) != QDialog::Accepted) return Answer::Cancel;
    TakeFontDialog(dialog->selectedFont(), data);
    return Answer::Ok;
}

void QtHost::PrepareSurface() {
    if (!Frame_) return;
    Frame_->View()->PrepareSurface();
    Frame_->FitHeightToRows();
}

HexListDialog* QtHost::HexWindowOf(HexWindow which) const { return HexWindows_[static_cast<int>(which)]; }

void QtHost::OpenHexWindow(HexWindow which) {
    if (!Frame_) return;
    // The slot is taken by reference, so the window made below is stored in the array itself.
    QPointer<HexListDialog>& window = HexWindows_[static_cast<int>(which)];
    if (!window) {
        if (which == HexWindow::Code)
            window = new HexDialog(Frame_, Frame_->Context());
        else
            window = new DatahDialog(Frame_, Frame_->Context());
        // The code display to the right, below the lists' captions; the data display below.
        if (which == HexWindow::Code)
            ShowBeside(Frame_, window, false, HexCodeShift);
        else
            ShowBeside(Frame_, window, true, HexDataShift);
    }
    // A window that is already open keeps its place and only comes to the front.
    window->raise();
    window->activateWindow();
}

void QtHost::ShowHexWindow(HexWindow which, const HexWindowContent& content) {
    // Content for a window that is not open is dropped.
    if (HexListDialog* window = HexWindowOf(which)) window->Show(content);
}

void QtHost::CloseHexWindow(HexWindow which) {
    // reject() ends in HexListDialog::done, the same way that Escape takes, so the core learns of
    // this closing; Release would have kept it quiet.
    if (HexListDialog* window = HexWindowOf(which)) window->reject();
}

HelpWindow* QtHost::Help() const { return Help_; }

void QtHost::ShowHelp(std::string_view topic) {
    if (!Frame_) return;
    if (!Help_) {
        Help_ = new HelpWindow(Frame_, Frame_->Context());
        ShowBeside(Frame_, Help_, false, HelpWindowShift);
    }
    Help_->ShowTopic(topic);
    // ShowBeside runs only for a new window. One that was closed but still exists has to be shown
    // again here, and it keeps the place the user gave it.
    Help_->show();
    Help_->raise();
    Help_->activateWindow();
}

void QtHost::CloseHelp() {
    if (Help_) Help_->close();
}

void QtHost::HelpCursor(bool on) {
    // Each "on" puts a cursor on Qt's stack and each "off" takes one down. Without this test a
    // repeated "on" would leave the help cursor up after a single "off".
    if (on == HelpCursorOn_) return;
    HelpCursorOn_ = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WhatsThisCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void QtHost::AboutBox(const AboutBoxData& data) {
    zorbixAboutDlg box(Frame_, data);
    RunModalDialog(box);
}

void QtHost::Pump() {
    // The clock is invalid until the first pump, so the first call always goes through. If that
    // ends at 0 ms, calls at 10 and 20 ms return at once and one at 31 ms pumps again.
    if (SincePump_.isValid() && SincePump_.elapsed() < PumpIntervalMs) return;
    // Shown before the events are handled, so that the repaints it asks for are among them.
    ShowPending();
    // Clicks and keys stay queued until the normal event loop runs again, so that the user cannot
    // start a second command inside the one that is pumping. Repaints and timers go through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Started after the events, so that a slow repaint does not use up the next interval.
    SincePump_.start();
}

} // namespace zorbix
