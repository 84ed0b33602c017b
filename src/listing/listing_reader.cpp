/*
 * Turns line numbers into text: the store's arrays give offset and size, and pread fetches the
 * bytes without moving a file position. Every read here ends in ReadWorkingFile, which flushes
 * buffered lines when the range is not yet in the file. The address lookups probe many lines, so
 * each runs its own LineCache and parses just the leading address field. They count on addresses
 * rising with the line number and pass over lines that carry none.
 */
#include "listing/listing_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace zorbix {

namespace {

// The address of line n when it is an address line of that kind.
std::optional<CodeAddress> AddressOfLine(ListingStore& st, LineCache& lines, std::uint32_t n, ListingKind kind) {
    const std::uint32_t width = AddressFieldWidth(kind);
    if (n >= st.LinesStored || st.LineSizes[n] < width) return std::nullopt;
    return LineAddress(kind, lines.Prefix(n, width));
}

} // namespace

void MarkFound(ListingStore& st, std::uint32_t n, std::uint16_t span) {
    if (n >= st.LinesStored) return;
    st.LineColours[n] = span;
    // The bit is added to the word that also holds the offset and the kind, while an earlier span
    // is replaced.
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
        // End of file and a real error both end the loop with a short count, so callers must go by
        // the result.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::uint64_t ReadLineRange(ListingStore& st, std::uint32_t first, std::uint32_t end, std::vector<char>& block) {
    block.clear();
    if (first >= end) return 0;
    const std::uint64_t base = LineOffset(st, first);
    // LineSizes leaves out the two line end bytes, so lines of 5 and 3 characters at 0 and 7 give
    // a block of 10 bytes. The arrays are indexed unchecked: end must not exceed LinesStored.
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

// The view points into Block_, so it holds until a later call has to read another block.
std::string_view LineCache::Prefix(std::uint32_t n, std::uint32_t count) {
    if (n >= St_.LinesStored) return {};
    const std::uint64_t at = LineOffset(St_, n);
    const std::uint64_t length = std::min<std::uint32_t>(count, St_.LineSizes[n]);
    if (at < Base_ || at + length > Base_ + Filled_) {
        const std::uint64_t block = Block_.size();
        const bool backwards = at < Base_ && Filled_ > 0;
        // Going backwards, the new block ends with the wanted text: with 65536 bytes, 10
        // characters at 100000 give a base of 34474, and near the start of the file the base is 0.
        Base_ = backwards && at + length > block ? at + length - block : backwards ? 0 : at;
        const std::uint64_t size = St_.WorkingFile.Size();
        Filled_ = Base_ < size ? ReadWorkingFile(St_, Base_, Block_.data(), std::min(block, size - Base_)) : 0;
    }
    if (at < Base_ || at >= Base_ + Filled_) return {};
    // A line the file could not give in full comes back cut.
    const std::size_t from = static_cast<std::size_t>(at - Base_);
    return std::string_view(Block_.data() + from, std::min<std::size_t>(length, Filled_ - from));
}

std::optional<AddressHit> FindAddressLine32(ListingStore& st, const CodeAddress& key) {
    const ListingKind kind = st.Kind;
    const std::int64_t first = st.CodeListingLine;
    const std::int64_t count = st.LineCount;
    if (key.Kind != kind || count < first) return std::nullopt;
    // With first 100 and count 1100 the probe starts at 600 with half 500; a key below that
    // address makes it 350 with half 250.
    std::int64_t half = (count - first) / 2;
    std::int64_t probe = first + half;
    LineCache lines(st);
    while (half > 2) {
        if (probe > count) probe = count;
        const std::optional<CodeAddress> at = AddressOfLine(st, lines, static_cast<std::uint32_t>(probe), kind);
        if (!at) {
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
        if (*at == key) break;
        half /= 2;
        if (*at > key)
            probe -= half;
        else
            probe += half;
        if (probe < first) probe = first;
    }
    // The halving stops near the key rather than on it, and skipping lines without an address
    // pushes the probe forwards. Up to 500 lines are then compared in order, so the first match in
    // that window wins.
    std::int64_t low = probe > first + 300 ? probe - 300 : first;
    std::int64_t high = std::min(probe + 200, count);
    for (std::int64_t n = low; n < high; ++n) {
        if (AddressOfLine(st, lines, static_cast<std::uint32_t>(n), kind) == key)
            return AddressHit{static_cast<std::uint32_t>(n), key};
    }
    return std::nullopt;
}

std::optional<AddressHit> FindAddressLineAtOrBelow32(ListingStore& st, const CodeAddress& key) {
    const ListingKind kind = st.Kind;
    if (key.Kind != kind) return std::nullopt;
    const std::uint32_t first = st.CodeListingLine;
    LineCache lines(st);
    // The best line lies in [low, high): the next address line from any probe on tells which half.
    std::uint32_t low = first, high = std::min(st.LineCount, st.LinesStored);
    std::optional<AddressHit> best;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        std::uint32_t n = middle;
        std::optional<CodeAddress> at;
        while (n < high && !(at = AddressOfLine(st, lines, n, kind)))
            ++n;
        if (n < high && *at <= key) {
            best = AddressHit{n, *at};
            low = n + 1;
        } else {
            // Lines from middle to n hold no candidate, so high drops to middle; with n instead,
            // the range might not shrink.
            high = middle;
        }
    }
    if (!best) return std::nullopt;
    // Of several lines with that address, the first.
    for (std::uint32_t n = best->Line; n-- > first;) {
        const std::optional<CodeAddress> at = AddressOfLine(st, lines, n, kind);
        if (!at) continue;
        if (*at != best->Address) break;
        best->Line = n;
    }
    return best;
}

std::optional<AddressHit> FindAddressLine16(ListingStore& st, const CodeAddress& key, std::uint32_t startLine,
                                            bool allowNearest) {
    constexpr ListingKind kind = ListingKind::Seg16;
    if (key.Kind != kind) return std::nullopt;
    const std::int64_t last = static_cast<std::int64_t>(st.LineCount) - 1;
    std::int64_t n = startLine;
    int step = 1;
    bool belowSeen = false, aboveSeen = false;
    LineCache lines(st);
    while (!(belowSeen && aboveSeen)) {
        // The step comes before the look: startLine + 1 is tested first, and startLine itself on
        // the way back.
        n += step;
        // Past either end of the listing: no line carries the key.
        if (n > last || n < 0) break;
        const std::optional<CodeAddress> at = AddressOfLine(st, lines, static_cast<std::uint32_t>(n), kind);
        if (!at) continue;
        if (*at == key) return AddressHit{static_cast<std::uint32_t>(n), key};
        if (*at > key) {
            step = -1;
            aboveSeen = true;
        } else {
            step = 1;
            belowSeen = true;
        }
    }
    if (!allowNearest) return std::nullopt;
    if (n > last) n = last;
    // A walk that ended between two addresses stands on an address line and takes it at once; one
    // that fell off the start has n at -1 and finds nothing.
    for (; n >= 0; --n) {
        const std::optional<CodeAddress> at = AddressOfLine(st, lines, static_cast<std::uint32_t>(n), kind);
        if (at) return AddressHit{static_cast<std::uint32_t>(n), *at};
    }
    return std::nullopt;
}

} // namespace zorbix
