#pragma once
// A host for tests: records everything shown and answers dialogs and questions from queues.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "support/scripted_printer.h"

namespace zorbix::test {

struct ShownMessage {
    std::string Title, Text;
    MessageKind Kind;
};

class ScriptedHost : public Host {
  public:
    // Answers for Yes/No questions, in order; No once the queue is empty.
    std::deque<Answer> QuestionAnswers;
    // Entries for the raw-binary dialog, in order; nullopt (or an empty queue) is Cancel.
    std::deque<std::optional<RawBinaryDialogData>> DialogEntries;
    // Choices of the open-file dialog (path and filter index), in order; nullopt or an empty
    // queue is Cancel.
    struct FileChoice {
        std::string Path;
        std::uint32_t FilterIndex = 1;
    };
    std::deque<std::optional<FileChoice>> FileChoices;
    // Names chosen in the save-file dialog, in order; nullopt or an empty queue is Cancel.
    std::deque<std::optional<std::string>> SaveChoices;

    // The printer; HasPrinter false: none.
    ScriptedPrinter Printed;
    bool HasPrinter = true;
    // Choices of the print dialog, in order; nullopt or an empty queue is Cancel.
    std::deque<std::optional<PrintDialogData>> PrintChoices;
    // Run inside the print setup dialog and the preview (another paper chosen, pages looked at).
    std::function<void()> OnPrintSetup;
    std::function<void(PreviewSource&)> OnPreview;
    // Choices of the font dialog, in order; nullopt or an empty queue is Cancel.
    std::deque<std::optional<FontDialogData>> FontChoices;

    // Entries of the goto dialogs, in order; nullopt (or an empty queue) is Cancel.
    std::deque<std::optional<GotoPageData>> PageEntries;
    std::deque<std::optional<GotoLineData>> LineEntries;
    std::deque<std::optional<GotoNELineData>> NELineEntries;

    std::vector<ShownMessage> Messages;
    std::vector<ListWindow> MessageOwners; // the list window of each ListMessage, in order
    std::vector<std::string> StatusTexts;
    std::vector<unsigned> ProgressValues;
    std::vector<RawBinaryDialogData> DialogsShown; // the data each dialog opened with
    std::vector<OpenFileDialogData> FileDialogsShown;
    std::vector<SaveFileDialogData> SaveDialogsShown;
    std::vector<bool> WaitCursors; // each switch of the wait cursor, on or off
    std::vector<PrintDialogData> PrintDialogsShown;
    std::vector<FontDialogData> FontDialogsShown;
    int Beeps = 0, ProgressBegins = 0, ProgressEnds = 0, Repaints = 0, PointerMoves = 0;
    int PrintSetups = 0, Previews = 0, SurfacesPrepared = 0;
    std::vector<GotoPageData> PageDialogsShown; // the data each goto dialog opened with
    std::vector<GotoLineData> LineDialogsShown;
    std::vector<GotoNELineData> NELineDialogsShown;
    // The modeless windows: what each showed, whether it is up now, the Find dialog's captions.
    std::vector<FindDialogData> FindDialogsShown;
    bool FindDialogUp = false;
    std::vector<std::string> FindCaptions;
    // Show Dialog: the row chosen (none: cancelled), the base units every font measures.
    std::optional<std::size_t> DialogChoice;
    DialogBaseUnits FontUnits{6, 13};
    std::vector<std::vector<std::string>> DialogChoicesShown;
    std::vector<DialogFont> FontsMeasured;
    std::vector<DialogDrawing> DrawingsShown;
    int DrawingCloses = 0;
    std::vector<ListWindowData> ListWindowsShown;
    std::vector<ListWindow> ListWindowsClosed;
    // The hex windows: each open and close asked for, and each content shown.
    struct HexUpdate {
        HexWindow Which;
        HexWindowContent Content;
    };
    std::vector<HexWindow> HexOpened, HexClosed;
    std::vector<HexUpdate> HexUpdates;
    // Help topics shown, in order; the help cursor's state and how often the help was closed.
    std::vector<std::string> HelpShown;
    bool HelpCursorOn = false;
    int HelpCloses = 0;
    std::vector<AboutBoxData> AboutBoxes;

    // "what: reason" of every failure told, "what" alone where the text says why (its message is
    // among Messages too).
    std::vector<std::string> FailureReasons;
    void Failure(std::string_view title, std::string_view text, std::string_view what,
                 std::string_view reason) override {
        FailureReasons.push_back(std::string(what) + (reason.empty() ? "" : ": " + std::string(reason)));
        Message(title, text, MessageKind::Info);
    }

    Answer Message(std::string_view title, std::string_view text, MessageKind kind) override {
        Messages.push_back({std::string(title), std::string(text), kind});
        if (kind != MessageKind::Question) return Answer::Ok;
        if (QuestionAnswers.empty()) return Answer::No;
        Answer a = QuestionAnswers.front();
        QuestionAnswers.pop_front();
        return a;
    }
    void Beep() override { ++Beeps; }
    void StatusText(std::string_view text) override { StatusTexts.emplace_back(text); }
    void ProgressBegin() override { ++ProgressBegins; }
    void ProgressSet(unsigned percent) override { ProgressValues.push_back(percent); }
    void ProgressEnd() override { ++ProgressEnds; }
    void WaitCursor(bool on) override { WaitCursors.push_back(on); }
    void Repaint() override { ++Repaints; }
    Answer RawBinaryDialog(RawBinaryDialogData& data) override {
        DialogsShown.push_back(data);
        return TakeChoice(DialogEntries, data);
    }
    Answer OpenFileDialog(OpenFileDialogData& data) override {
        FileDialogsShown.push_back(data);
        if (FileChoices.empty()) return Answer::Cancel;
        std::optional<FileChoice> choice = FileChoices.front();
        FileChoices.pop_front();
        if (!choice) return Answer::Cancel;
        data.Path = choice->Path;
        data.FilterIndex = choice->FilterIndex;
        return Answer::Ok;
    }
    Answer SaveFileDialog(SaveFileDialogData& data) override {
        SaveDialogsShown.push_back(data);
        if (SaveChoices.empty()) return Answer::Cancel;
        std::optional<std::string> choice = SaveChoices.front();
        SaveChoices.pop_front();
        if (!choice) return Answer::Cancel;
        data.Path = *choice;
        return Answer::Ok;
    }

    Answer PrintDialog(PrintDialogData& data) override {
        PrintDialogsShown.push_back(data);
        return TakeChoice(PrintChoices, data);
    }
    void PrintSetupDialog() override {
        ++PrintSetups;
        if (OnPrintSetup) OnPrintSetup();
    }
    std::unique_ptr<PrintJob> Printer() override {
        return HasPrinter ? std::make_unique<ScriptedJob>(Printed) : nullptr;
    }
    void PrintPreview(PreviewSource& source) override {
        ++Previews;
        if (OnPreview) OnPreview(source);
    }
    Answer FontDialog(FontDialogData& data) override {
        FontDialogsShown.push_back(data);
        return TakeChoice(FontChoices, data);
    }
    void PrepareSurface() override { ++SurfacesPrepared; }
    Answer GotoPageDialog(GotoPageData& data) override {
        PageDialogsShown.push_back(data);
        return TakeChoice(PageEntries, data);
    }
    Answer GotoLineDialog(GotoLineData& data) override {
        LineDialogsShown.push_back(data);
        return TakeChoice(LineEntries, data);
    }
    Answer GotoNELineDialog(GotoNELineData& data) override {
        NELineDialogsShown.push_back(data);
        return TakeChoice(NELineEntries, data);
    }
    void MovePointerDown(int pixels) override { PointerMoves += pixels; }
    void ShowFindDialog(const FindDialogData& data) override {
        FindDialogsShown.push_back(data);
        FindDialogUp = true;
    }
    void CloseFindDialog() override { FindDialogUp = false; }
    void FindDialogCaption(std::string_view caption) override { FindCaptions.emplace_back(caption); }
    void ShowListWindow(const ListWindowData& data) override { ListWindowsShown.push_back(data); }
    void CloseListWindow(ListWindow kind) override { ListWindowsClosed.push_back(kind); }
    void ListMessage(ListWindow owner, std::string_view title, std::string_view text) override {
        MessageOwners.push_back(owner);
        Message(title, text, MessageKind::Info);
    }

    // Wait cursors switched on and not yet off.
    int WaitDepth() const {
        int depth = 0;
        for (bool on : WaitCursors)
            depth += on ? 1 : -1;
        return depth;
    }
    void OpenHexWindow(HexWindow which) override { HexOpened.push_back(which); }
    void ShowHexWindow(HexWindow which, const HexWindowContent& content) override {
        HexUpdates.push_back({which, content});
    }
    void CloseHexWindow(HexWindow which) override { HexClosed.push_back(which); }
    void ShowHelp(std::string_view topic) override { HelpShown.emplace_back(topic); }
    void CloseHelp() override { ++HelpCloses; }
    void HelpCursor(bool on) override { HelpCursorOn = on; }
    void AboutBox(const AboutBoxData& data) override { AboutBoxes.push_back(data); }
    std::optional<std::size_t> ChooseDialog(const std::vector<std::string>& names) override {
        DialogChoicesShown.push_back(names);
        return DialogChoice;
    }
    DialogBaseUnits MeasureDialogFont(const DialogFont& font) override {
        FontsMeasured.push_back(font);
        return FontUnits;
    }
    void ShowDialogDrawing(const DialogDrawing& drawing) override { DrawingsShown.push_back(drawing); }
    void CloseDialogDrawing() override { ++DrawingCloses; }

    // "Title: text" of every message, for compact assertions.
    std::vector<std::string> MessageLines() const {
        std::vector<std::string> out;
        for (const ShownMessage& m : Messages)
            out.push_back(m.Title + ": " + m.Text);
        return out;
    }

  private:
    template <typename Data>
    static Answer TakeChoice(std::deque<std::optional<Data>>& queue, Data& data) {
        if (queue.empty()) return Answer::Cancel;
        std::optional<Data> choice = queue.front();
        queue.pop_front();
        if (!choice) return Answer::Cancel;
        data = *choice;
        return Answer::Ok;
    }
};

} // namespace zorbix::test
