/*
 * Supplies a host whose answers are fixed, so code that needs a Host can run unattended, with
 * prompts ending at once and progress reports discarded.
 */
#pragma once
// A host for benchmarks: asks nothing and shows nothing.
#include "base/host.h"

namespace zorbix::bench {

class QuietHost : public Host {
public:
    // Messages are acknowledged, while the dialogs below are cancelled.
    Answer Message(std::string_view, std::string_view, MessageKind) override { return Answer::Ok; }
    void Beep() override {}
    void StatusText(std::string_view) override {}
    void ProgressBegin() override {}
    void ProgressSet(unsigned) override {}
    void ProgressEnd() override {}
    void WaitCursor(bool) override {}
    void Repaint() override {}
    // Cancel makes a loop that asks until the entry is valid, such as AskRawStartOffset, give up
    // instead of repeating.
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

} // namespace zorbix::bench
