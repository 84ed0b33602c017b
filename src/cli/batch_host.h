#pragma once
// The batch tool's host: messages on stderr as "Title: text", the raw-binary dialog answered
// from the command line once, a progress bar on stderr only when it is a terminal.
#include <optional>
#include <string>

#include "base/quiet_host.h"

namespace zorbix {

class BatchHost : public QuietHost {
  public:
    BatchHost(std::string offsetText, std::optional<bool> sixteenBit);

    // The input comes from the command line, never from a dialog; nothing is printed.
    Answer Message(std::string_view title, std::string_view text, MessageKind kind) override;
    void StatusText(std::string_view text) override;
    void ProgressBegin() override;
    void ProgressSet(unsigned percent) override;
    void ProgressEnd() override;
    Answer RawBinaryDialog(RawBinaryDialogData& data) override;

    // A system message, then the line that names what failed and the system's reason:
    // "zorbix-dasm: what: reason".
    void SayFailure(std::string_view title, std::string_view text, std::string_view what, std::string_view reason);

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
