#pragma once
// The core's way to the user in the program window: message boxes owned by the frame, the status
// bar, the progress bar across the top of the view, the wait cursor and the modal dialogs.
// While a command runs, the window is kept painted by pumping events at most every ~30 ms.
#include <QElapsedTimer>
#include <QPointer>
#include <array>
#include <string>

#include "base/host.h"
#include "gui/drawn_dialog.h"
#include "gui/find_dialog.h"
#include "gui/qt_printer.h"
#include "gui/reference_list_dialog.h"

namespace zorbix {

class HelpWindow;
class HexListDialog;
class SDIDecFrame;

class QtHost : public Host {
  public:
    void Attach(SDIDecFrame* frame) {
        Frame_ = frame;
        ShowArmed_ = false;
    }

    Answer Message(std::string_view title, std::string_view text, MessageKind kind) override;
    // The message with the path and the system's reason as its last paragraph.
    void Failure(std::string_view title, std::string_view text, std::string_view what,
                 std::string_view reason) override;
    void Beep() override;
    void StatusText(std::string_view text) override;
    void ProgressBegin() override;
    void ProgressSet(unsigned percent) override;
    void ProgressEnd() override;
    void WaitCursor(bool on) override;
    void Repaint() override;
    Answer RawBinaryDialog(RawBinaryDialogData& data) override;
    Answer OpenFileDialog(OpenFileDialogData& data) override;
    Answer SaveFileDialog(SaveFileDialogData& data) override;
    Answer PrintDialog(PrintDialogData& data) override;
    void PrintSetupDialog() override;
    std::unique_ptr<PrintJob> Printer() override;
    void PrintPreview(PreviewSource& source) override;
    Answer FontDialog(FontDialogData& data) override;
    void PrepareSurface() override;
    Answer GotoPageDialog(GotoPageData& data) override;
    Answer GotoLineDialog(GotoLineData& data) override;
    Answer GotoNELineDialog(GotoNELineData& data) override;
    void MovePointerDown(int pixels) override;
    void ShowFindDialog(const FindDialogData& data) override;
    void CloseFindDialog() override;
    void FindDialogCaption(std::string_view caption) override;
    void ShowListWindow(const ListWindowData& data) override;
    void CloseListWindow(ListWindow kind) override;
    void ListMessage(ListWindow owner, std::string_view title, std::string_view text) override;

    // The open modeless windows, or null.
    FindDialog* OpenFindDialog() const { return Find_; }
    ReferenceListDialog* OpenListWindow(ListWindow kind) const { return Lists_[static_cast<int>(kind)]; }
    void OpenHexWindow(HexWindow which) override;
    void ShowHexWindow(HexWindow which, const HexWindowContent& content) override;
    void CloseHexWindow(HexWindow which) override;
    void ShowHelp(std::string_view topic) override;
    void CloseHelp() override;
    void HelpCursor(bool on) override;
    void AboutBox(const AboutBoxData& data) override;
    std::optional<std::size_t> ChooseDialog(const std::vector<std::string>& names) override;
    DialogBaseUnits MeasureDialogFont(const DialogFont& font) override;
    void ShowDialogDrawing(const DialogDrawing& drawing) override;
    void CloseDialogDrawing() override;
    DrawnDialog* OpenDrawnDialog() const { return Drawn_; }

    HelpWindow* Help() const; // null until help is first shown

    // Shows the stored status text and progress value, then handles pending events other than
    // user input; nothing when that was done less than ~30 ms ago.
    void Pump();

  private:
    Answer Box(QWidget* owner, std::string_view title, std::string_view text, MessageKind kind);
    // Widgets take the stored values at most once a pump: setting a label lays it out anew, which
    // costs more than the walk between two reports.
    void ShowPending();
    void ArmShowPending();
    // The window a dialog belongs to: the modal one that is up (the preview), else the frame.
    QWidget* DialogOwner() const;

    HexListDialog* HexWindowOf(HexWindow which) const;

    SDIDecFrame* Frame_ = nullptr;
    QPointer<HexListDialog> HexWindows_[2]; // by HexWindow
    QPointer<HelpWindow> Help_;
    bool HelpCursorOn_ = false;
    std::string Status_;
    int Progress_ = 0;
    bool Pending_ = false;
    bool ShowArmed_ = false;
    QElapsedTimer SincePump_;
    int WaitDepth_ = 0;
    QtPrinter Printers_;
    QPointer<FindDialog> Find_;
    std::array<QPointer<ReferenceListDialog>, 4> Lists_;
    QPointer<DrawnDialog> Drawn_;
};

} // namespace zorbix
