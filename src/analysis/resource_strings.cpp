#include "analysis/resource_strings.h"

namespace zorbix {

namespace {

constexpr std::uint16_t StringsPerBlock = 16;
constexpr std::uint16_t LastBlock = 4096; // ids are 16 bits

} // namespace

bool DecodeStringBlock(const ByteReader& data, ResourceFormat format, std::uint16_t block, std::uint16_t language,
                       std::vector<StringResource>& out) {
    if (block == 0 || block > LastBlock) return false;
    const std::uint16_t first = static_cast<std::uint16_t>((block - 1) * StringsPerBlock);
    std::uint64_t at = 0;
    for (std::uint16_t i = 0; i < StringsPerBlock; ++i) {
        StringResource s{static_cast<std::uint16_t>(first + i), language, {}};
        if (format == ResourceFormat::Pe) {
            std::uint16_t length;
            if (!data.U16(at, length) || !ReadCountedWideText(data, at + 2, length, s.Text)) return false;
            at += 2 + 2 * std::uint64_t{length};
        } else {
            std::uint8_t length;
            const std::uint8_t* bytes;
            if (!data.U8(at, length) || !data.Bytes(at + 1, length, bytes)) return false;
            s.Text = AnsiText(std::string_view(reinterpret_cast<const char*>(bytes), length));
            at += 1 + std::uint64_t{length};
        }
        if (!s.Text.empty()) out.push_back(std::move(s));
    }
    return true;
}

} // namespace zorbix
