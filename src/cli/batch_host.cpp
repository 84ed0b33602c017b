#include "cli/batch_host.h"

#include <unistd.h>

#include <cstdio>

namespace zorbix {

BatchHost::BatchHost(std::string offsetText, std::optional<bool> sixteenBit)
    : OffsetText_(std::move(offsetText)), SixteenBit_(sixteenBit), Terminal_(::isatty(2) == 1) {}

Answer BatchHost::Message(std::string_view title, std::string_view text, MessageKind kind) {
    if (ProgressShown_) std::fputc('\n', stderr);
    ProgressShown_ = false;
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
                 text.data());
    // Nobody can answer a question in a batch run; No keeps things as they are.
    return kind == MessageKind::Question ? Answer::No : Answer::Ok;
}

void BatchHost::SayFailure(std::string_view title, std::string_view text, std::string_view what,
                           std::string_view reason) {
    Message(title, text, MessageKind::Info);
    std::fprintf(stderr, "zorbix-dasm: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(reason.size()), reason.data());
}

void BatchHost::StatusText(std::string_view text) {
    Status_ = text;
    if (ProgressShown_) DrawProgress();
}

void BatchHost::ProgressBegin() {
    Percent_ = 0;
    if (!Terminal_) return;
    ProgressShown_ = true;
    DrawProgress();
}

void BatchHost::ProgressSet(unsigned percent) {
    Percent_ = percent > 100 ? 100 : percent;
    if (ProgressShown_) DrawProgress();
}

void BatchHost::ProgressEnd() {
    if (!ProgressShown_) return;
    std::fputc('\n', stderr);
    ProgressShown_ = false;
}

void BatchHost::DrawProgress() {
    constexpr unsigned Width = 30;
    char bar[Width + 1];
    unsigned filled = Percent_ * Width / 100;
    for (unsigned i = 0; i < Width; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[Width] = 0;
    std::fprintf(stderr, "\r[%s] %3u%% %-.60s\x1b[K", bar, Percent_, Status_.c_str());
    std::fflush(stderr);
}

Answer BatchHost::RawBinaryDialog(RawBinaryDialogData& data) {
    // Shown again only after an error, whose message is already out: give up then.
    if (DialogAnswered_) return Answer::Cancel;
    DialogAnswered_ = true;
    data.OffsetText = OffsetText_;
    if (SixteenBit_) data.Check16Bit = *SixteenBit_;
    return Answer::Ok;
}

} // namespace zorbix
