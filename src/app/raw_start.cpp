#include "app/raw_start.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "analysis/detect.h"
#include "base/hex_text.h"

namespace zorbix {

namespace {

// The offset text as the dialog takes it; otherwise the message that says why not, and none.
std::optional<std::uint32_t> CheckOffset(Host& host, std::string_view text, std::uint64_t fileSize) {
    bool error = false;
    const std::uint32_t offset = HexTextToNumber(text, error);
    // The dialog's field holds eight characters; a longer text (from a command line) is no
    // number it could take, whatever its first eight say.
    error = error || text.size() > 8;
    char message[256];
    if (error) {
        std::snprintf(message, sizeof message, "File Offset Entry %.*s Is An Invalid Hex Number",
                      static_cast<int>(text.size()), text.data());
        ShowMessage(host, "Error", message);
        return std::nullopt;
    }
    if (offset >= fileSize) {
        std::snprintf(message, sizeof message, "File Offset %X Is Greater or Equal to File Size %llX", offset,
                      static_cast<unsigned long long>(fileSize));
        ShowMessage(host, "Error", message);
        return std::nullopt;
    }
    return offset;
}

std::optional<RawStart> Ask(Host& host, const InputData& in, bool& sixteenBitChoice) {
    host.Beep();
    if (IsComFileName(in.InputPath)) sixteenBitChoice = true;
    RawBinaryDialogData data{"00000000", sixteenBitChoice};
    for (;;) {
        if (host.RawBinaryDialog(data) != Answer::Ok) return std::nullopt;
        sixteenBitChoice = data.Check16Bit;
        if (const std::optional<std::uint32_t> offset = CheckOffset(host, data.OffsetText, in.InputFileSize))
            return RawStart{*offset, data.Check16Bit};
    }
}

std::optional<RawStart> Given(Host& host, const InputData& in, const RawStartArguments& given) {
    const std::optional<std::uint32_t> offset = CheckOffset(host, given.OffsetText, in.InputFileSize);
    if (!offset) return std::nullopt;
    return RawStart{*offset, given.SixteenBit.value_or(IsComFileName(in.InputPath))};
}

} // namespace

bool SettleRawStart(Host& host, const InputData& in, const std::optional<RawStartArguments>& given,
                    bool& sixteenBitChoice, std::optional<RawStart>& raw) {
    raw.reset();
    if (FormatOf(in) != FileFormat::Raw) return true;
    raw = given ? Given(host, in, *given) : Ask(host, in, sixteenBitChoice);
    return raw.has_value();
}

} // namespace zorbix
