#pragma once
// A host with nobody in front of it: it shows nothing, every question is answered No and every
// dialog Cancel, and there is no printer. The batch tool, printing without a window and the
// benchmarks start from it and show what they need.
#include "base/host.h"

namespace zorbix {

class QuietHost : public Host {
  public:
    Answer Message(std::string_view, std::string_view, MessageKind kind) override {
        return kind == MessageKind::Question ? Answer::No : Answer::Ok;
    }
    void Beep() override {}
    void StatusText(std::string_view) override {}
    void ProgressBegin() override {}
    void ProgressSet(unsigned) override {}
    void ProgressEnd() override {}
    void WaitCursor(bool) override {}
    void Repaint() override {}
    Answer RawBinaryDialog(RawBinaryDialogData&) override { return Answer::Cancel; }
    Answer OpenFileDialog(OpenFileDialogData&) override { return Answer::Cancel; }
    Answer SaveFileDialog(SaveFileDialogData&) override { return Answer::Cancel; }
    Answer PrintDialog(PrintDialogData&) override { return Answer::Cancel; }
    void PrintSetupDialog() override {}
    std::unique_ptr<PrintJob> Printer() override { return nullptr; }
    void PrintPreview(PreviewSource&) override {}
    Answer FontDialog(FontDialogData&) override { return Answer::Cancel; }
    void PrepareSurface() override {}
};

} // namespace zorbix
