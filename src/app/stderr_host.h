#pragma once
// The host of the programs that run without a window (the batch tool, printing to a PDF file):
// messages on stderr as "Title: text", a progress bar on stderr only when it is a terminal, and
// nobody to answer a dialog. Control characters of what is written (file names) show quoted.
#include <string>
#include <string_view>

#include "base/quiet_host.h"

namespace zorbix {

class StderrHost : public QuietHost {
  public:
    // program names the lines of its own: "program: text".
    explicit StderrHost(std::string program);

    Answer Message(std::string_view title, std::string_view text, MessageKind kind) override;
    void StatusText(std::string_view text) override;
    void ProgressBegin() override;
    void ProgressSet(unsigned percent) override;
    void ProgressEnd() override;

    // A line of the program's own, "program: text".
    void Say(std::string_view text);
    // A system message, then the line that names what failed and the system's reason:
    // "program: what: reason".
    void SayFailure(std::string_view title, std::string_view text, std::string_view what, std::string_view reason);

    // As SayFailure: the core's failures get their line too.
    void Failure(std::string_view title, std::string_view text, std::string_view what,
                 std::string_view reason) override {
        SayFailure(title, text, what, reason);
    }

    int MessagesShown() const { return Messages_; }

  private:
    void EndProgressLine();
    void DrawProgress();
    std::string Program_;
    int Messages_ = 0;
    bool Terminal_ = false;
    bool ProgressShown_ = false;
    unsigned Percent_ = 0;
    std::string Status_;
};

} // namespace zorbix
