#pragma once
// The batch tool's host: messages on stderr as "Title: text", the raw-binary dialog answered
// from the command line once, a progress bar on stderr only when it is a terminal.
#include <optional>
#include <string>

#include "base/host.h"

namespace zorbix {

class BatchHost : public Host {
public:
    BatchHost(std::string offsetText, std::optional<bool> sixteenBit);

    Answer Message(std::string_view title, std::string_view text, MessageKind kind) override;
    void Beep() override {}
    void StatusText(std::string_view text) override;
    void ProgressBegin() override;
    void ProgressSet(unsigned percent) override;
    void ProgressEnd() override;
    void WaitCursor(bool) override {}
    void Repaint() override {}
    Answer RawBinaryDialog(RawBinaryDialogData& data) override;
    // The input comes from the command line, never from a dialog.
    Answer OpenFileDialog(OpenFileDialogData&) override { return Answer::Cancel; }
    Answer SaveFileDialog(SaveFileDialogData&) override { return Answer::Cancel; }
    // The batch tool neither prints nor changes the font.
    Answer PrintDialog(PrintDialogData&) override { return Answer::Cancel; }
    void PrintSetupDialog() override {}
    std::unique_ptr<PrintJob> Printer() override { return nullptr; }
    void PrintPreview(PreviewSource&) override {}
    Answer FontDialog(FontDialogData&) override { return Answer::Cancel; }
    void PrepareSurface() override {}

    // A system message, then the line that names what failed and the system's reason:
    // "zorbix-dasm: what: reason".
    void SayFailure(std::string_view title, std::string_view text, std::string_view what,
                    std::string_view reason);

private:
    void DrawProgress();
    std::string OffsetText_;
    std::optional<bool> SixteenBit_;
    bool DialogAnswered_ = false;
    bool Terminal_ = false;
    bool ProgressShown_ = false;
    unsigned Percent_ = 0;
    std::string Status_;
};

} // namespace zorbix
