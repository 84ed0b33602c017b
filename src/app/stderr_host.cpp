#include "app/stderr_host.h"

#include <unistd.h>

#include <cstdio>

#include "base/terminal_text.h"

namespace zorbix {

StderrHost::StderrHost(std::string program) : Program_(std::move(program)), Terminal_(::isatty(2) == 1) {}

Answer StderrHost::Message(std::string_view title, std::string_view text, MessageKind kind) {
    EndProgressLine();
    const std::string shown = TerminalText(text, true);
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(title.size()), title.data(), shown.c_str());
    ++Messages_;
    // Nobody can answer a question here; No keeps things as they are.
    return QuietHost::Message(title, text, kind);
}

void StderrHost::Say(std::string_view text) {
    EndProgressLine();
    std::fprintf(stderr, "%s: %s\n", Program_.c_str(), TerminalText(text, false).c_str());
}

void StderrHost::SayFailure(std::string_view title, std::string_view text, std::string_view what,
                            std::string_view reason) {
    Message(title, text, MessageKind::Info);
    // Without a reason the message says why of the file the user named.
    if (!reason.empty()) Say(std::string(what) + ": " + std::string(reason));
}

void StderrHost::StatusText(std::string_view text) {
    Status_ = TerminalText(text, false);
    if (ProgressShown_) DrawProgress();
}

void StderrHost::ProgressBegin() {
    Percent_ = 0;
    if (!Terminal_) return;
    ProgressShown_ = true;
    DrawProgress();
}

void StderrHost::ProgressSet(unsigned percent) {
    Percent_ = percent > 100 ? 100 : percent;
    if (ProgressShown_) DrawProgress();
}

void StderrHost::ProgressEnd() { EndProgressLine(); }

void StderrHost::EndProgressLine() {
    if (!ProgressShown_) return;
    std::fputc('\n', stderr);
    ProgressShown_ = false;
}

void StderrHost::DrawProgress() {
    constexpr unsigned Width = 30;
    char bar[Width + 1];
    unsigned filled = Percent_ * Width / 100;
    for (unsigned i = 0; i < Width; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[Width] = 0;
    std::fprintf(stderr, "\r[%s] %3u%% %-.60s\x1b[K", bar, Percent_, Status_.c_str());
    std::fflush(stderr);
}

} // namespace zorbix
