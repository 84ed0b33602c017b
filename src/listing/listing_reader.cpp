#include "listing/listing_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "base/hex_text.h"

namespace zorbix {

namespace {

bool IsAddressLine(ListingStore& st, LineCache& lines, std::uint32_t n, std::uint32_t width, std::string_view& field) {
    if (n >= st.LinesStored || st.LineSizes[n] < width) return false;
    field = lines.Prefix(n, width);
    return field.size() == width && field[0] == ':';
}

} // namespace

void MarkFound(ListingStore& st, std::uint32_t n, std::uint16_t span) {
    if (n >= st.LinesStored) return;
    st.LineColours[n] = span;
    st.LineIndex[n] |= FoundMark;
}

std::size_t ReadWorkingFile(ListingStore& st, std::uint64_t offset, char* dst, std::size_t count) {
    const WorkingFileHandle& f = st.WorkingFile;
    if (f.Fd() < 0) return 0;
    if (!f.InFile(offset + count)) FlushWorkingFile(st);
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::pread(f.Fd(), dst + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::uint64_t ReadLineRange(ListingStore& st, std::uint32_t first, std::uint32_t end, std::vector<char>& block) {
    block.clear();
    if (first >= end) return 0;
    const std::uint64_t base = LineOffset(st, first);
    const std::uint64_t last = LineOffset(st, end - 1) + st.LineSizes[end - 1];
    if (last <= base) return base;
    block.resize(static_cast<std::size_t>(last - base));
    block.resize(ReadWorkingFile(st, base, block.data(), block.size()));
    return base;
}

BlockLine LineInBlock(const ListingStore& st, std::uint32_t n, std::uint64_t base, std::size_t blockSize) {
    const std::uint64_t offset = LineOffset(st, n);
    if (offset < base || offset - base + st.LineSizes[n] > blockSize) return {};
    return {static_cast<std::uint32_t>(offset - base), st.LineSizes[n]};
}

std::string_view ReadLinePrefix(ListingStore& st, std::uint32_t n, std::uint32_t count, LineBuffer& buffer) {
    buffer[0] = 0;
    if (n >= st.LinesStored) return {};
    count = std::min<std::uint32_t>(count, st.LineSizes[n]);
    const std::size_t got = ReadWorkingFile(st, LineOffset(st, n), buffer.data(), count);
    buffer[got] = 0;
    return std::string_view(buffer.data(), got);
}

std::string_view ReadLine(ListingStore& st, std::uint32_t n, LineBuffer& buffer) {
    return ReadLinePrefix(st, n, MaxLineLength, buffer);
}

std::string_view LineCache::Prefix(std::uint32_t n, std::uint32_t count) {
    if (n >= St_.LinesStored) return {};
    const std::uint64_t at = LineOffset(St_, n);
    const std::uint64_t length = std::min<std::uint32_t>(count, St_.LineSizes[n]);
    if (at < Base_ || at + length > Base_ + Filled_) {
        const std::uint64_t block = Block_.size();
        const bool backwards = at < Base_ && Filled_ > 0;
        Base_ = backwards && at + length > block ? at + length - block : backwards ? 0 : at;
        const std::uint64_t size = St_.WorkingFile.Size();
        Filled_ = Base_ < size ? ReadWorkingFile(St_, Base_, Block_.data(), std::min(block, size - Base_)) : 0;
    }
    if (at < Base_ || at >= Base_ + Filled_) return {};
    // A line the file could not give in full comes back cut.
    const std::size_t from = static_cast<std::size_t>(at - Base_);
    return std::string_view(Block_.data() + from, std::min<std::size_t>(length, Filled_ - from));
}

std::uint32_t FindAddressLine32(ListingStore& st, std::string_view key) {
    const std::uint32_t width = AddressFieldWidth(st.Kind);
    const std::int64_t first = st.CodeListingLine;
    const std::int64_t count = st.LineCount;
    if (count < first) return 0;
    std::int64_t half = (count - first) / 2;
    std::int64_t probe = first + half;
    LineCache lines(st);
    std::string_view field;
    while (half > 2) {
        if (probe > count) probe = count;
        if (!IsAddressLine(st, lines, static_cast<std::uint32_t>(probe), width, field)) {
            if (probe < count) {
                ++probe;
                continue;
            }
            // No address line up to the end: take it as lying above the key, or the
            // search would stay on the last line for ever.
            half /= 2;
            probe -= half;
            continue;
        }
        if (field == key) break;
        half /= 2;
        if (field > key)
            probe -= half;
        else
            probe += half;
        if (probe < first) probe = first;
    }
    std::int64_t low = probe > first + 300 ? probe - 300 : first;
    std::int64_t high = std::min(probe + 200, count);
    for (std::int64_t n = low; n < high; ++n) {
        if (IsAddressLine(st, lines, static_cast<std::uint32_t>(n), width, field) && field == key) {
            MarkFound(st, static_cast<std::uint32_t>(n), static_cast<std::uint16_t>(width << 8));
            return static_cast<std::uint32_t>(n + 1);
        }
    }
    return 0;
}

std::uint32_t FindAddressLineAtOrBelow32(ListingStore& st, std::string_view key) {
    const std::uint32_t width = AddressFieldWidth(st.Kind);
    const std::uint32_t first = st.CodeListingLine;
    LineCache lines(st);
    std::string_view field;
    // The best line lies in [low, high): the next address line from any probe on tells which half.
    std::uint32_t low = first, high = std::min(st.LineCount, st.LinesStored);
    std::optional<std::uint32_t> best;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        std::uint32_t n = middle;
        while (n < high && !IsAddressLine(st, lines, n, width, field))
            ++n;
        if (n < high && field <= key) {
            best = n;
            low = n + 1;
        } else {
            high = middle;
        }
    }
    if (!best) return 0;
    // Of several lines with that address, the first.
    const std::string value(lines.Prefix(*best, width));
    for (std::uint32_t n = *best; n-- > first;) {
        if (!IsAddressLine(st, lines, n, width, field)) continue;
        if (field != value) break;
        best = n;
    }
    MarkFound(st, *best, static_cast<std::uint16_t>(width << 8));
    return *best + 1;
}

AddressFound FindAddressLine16(ListingStore& st, std::string_view key, std::uint32_t startLine, bool allowNearest) {
    const std::int64_t last = static_cast<std::int64_t>(st.LineCount) - 1;
    std::int64_t n = startLine;
    int step = 1;
    bool belowSeen = false, aboveSeen = false;
    LineCache lines(st);
    std::string_view field;
    while (!(belowSeen && aboveSeen)) {
        n += step;
        // Past either end of the listing: no line carries the key.
        if (n > last || n < 0) break;
        if (!IsAddressLine(st, lines, static_cast<std::uint32_t>(n), 10, field)) continue;
        if (field == key) {
            MarkFound(st, static_cast<std::uint32_t>(n), 0x0A00);
            return {static_cast<std::uint32_t>(n + 1)};
        }
        if (field > key) {
            step = -1;
            aboveSeen = true;
        } else {
            step = 1;
            belowSeen = true;
        }
    }
    if (!allowNearest) return {};
    if (n > last) n = last;
    for (; n >= 0; --n) {
        if (!IsAddressLine(st, lines, static_cast<std::uint32_t>(n), 10, field)) continue;
        std::uint32_t segment = 0;
        for (char c : field.substr(1, 4))
            segment = segment * 10 + static_cast<std::uint32_t>(c >= '0' && c <= '9' ? c - '0' : 0);
        bool error = false;
        std::uint32_t offset = HexTextToNumber(field.substr(6, 4), error);
        MarkFound(st, static_cast<std::uint32_t>(n), 0x0A00);
        return {static_cast<std::uint32_t>(n + 1), segment, offset};
    }
    return {};
}

} // namespace zorbix
