#include "view/line_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/capacities.h"
#include "listing/listing_reader.h"

namespace zorbix {

namespace {

// Lines are read a megabyte at a time: one read, one fold and one scan per block.
constexpr std::uint64_t BlockBytes = 1u << 20;

constexpr std::array<char, 256> LowerCase = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return table;
}();

void FoldCase(char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        text[i] = LowerCase[static_cast<unsigned char>(text[i])];
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
           c == '$' || c == '?' || c == ':' || c == '.';
}

// Neither side of the hit at p continues a name across its edge.
bool WholeAt(std::string_view line, std::size_t p, std::string_view text) {
    if (p > 0 && IsNameChar(line[p - 1]) && IsNameChar(text.front())) return false;
    // A quote after an L (l where the case is folded) opens a wide text: the ASCII text of the
    // same characters is another.
    if (p > 0 && (line[p - 1] == 'L' || line[p - 1] == 'l') && text.front() == '"') return false;
    const std::size_t end = p + text.size();
    return end >= line.size() || !IsNameChar(line[end]) || !IsNameChar(text.back());
}

std::size_t FindInLine(std::string_view line, std::string_view text, bool whole) {
    for (std::size_t p = line.find(text); p != std::string_view::npos; p = line.find(text, p + 1))
        if (!whole || WholeAt(line, p, text)) return p;
    return std::string_view::npos;
}

std::uint64_t EndOf(const ListingStore& st, std::uint32_t n) { return LineOffset(st, n) + st.LineSizes[n]; }
bool Marked(const ListingStore& st, std::uint32_t n, std::uint32_t kind) {
    return kind == 0 || (st.LineIndex[n] & LineKindMask) == kind;
}

// Lines [First, End) that follow one another in the working file, read in one piece.
struct Block {
    std::uint32_t First = 0, End = 0;
    std::uint64_t Base = 0;
    std::vector<char> Text;
    std::size_t Size = 0;

    // Empty for a line the file could not give in full.
    std::string_view LineText(const ListingStore& st, std::uint32_t n) const {
        const std::uint64_t from = LineOffset(st, n) - Base;
        if (from + st.LineSizes[n] > Size) return {};
        return {Text.data() + from, st.LineSizes[n]};
    }
    // The line that holds byte at of the block.
    std::uint32_t LineAt(const ListingStore& st, std::uint64_t at) const {
        std::uint32_t low = First, high = End; // the line lies in [low, high)
        while (high - low > 1) {
            const std::uint32_t middle = low + (high - low) / 2;
            if (LineOffset(st, middle) - Base <= at)
                low = middle;
            else
                high = middle;
        }
        return low;
    }
};

void ReadBlock(ListingStore& st, Block& b, bool fold) {
    b.Base = LineOffset(st, b.First);
    const std::size_t bytes = static_cast<std::size_t>(EndOf(st, b.End - 1) - b.Base);
    if (b.Text.size() < bytes) b.Text.resize(bytes);
    b.Size = ReadWorkingFile(st, b.Base, b.Text.data(), bytes);
    if (fold) FoldCase(b.Text.data(), b.Size);
}

// The block from line first on, as far as the lines lie in order within BlockBytes.
std::uint32_t BlockEndFrom(const ListingStore& st, std::uint32_t first, std::uint32_t stop) {
    const std::uint64_t base = LineOffset(st, first);
    std::uint64_t next = EndOf(st, first);
    std::uint32_t end = first + 1;
    for (; end < stop; ++end) {
        if (LineOffset(st, end) < next || EndOf(st, end) - base > BlockBytes) break;
        next = EndOf(st, end);
    }
    return end;
}

// The block that ends with line last, reaching back as far as BlockEndFrom would reach forward.
std::uint32_t BlockStartTo(const ListingStore& st, std::uint32_t last) {
    const std::uint64_t end = EndOf(st, last);
    std::uint64_t previous = LineOffset(st, last);
    std::uint32_t first = last;
    for (; first > 0; --first) {
        if (EndOf(st, first - 1) > previous || end - LineOffset(st, first - 1) > BlockBytes) break;
        previous = LineOffset(st, first - 1);
    }
    return first;
}

struct Hit {
    std::uint32_t Line = 0;
    std::size_t Column = 0;
};

// The first (down) or last (up) line of the block with a hit, every line a candidate: the block
// is scanned as a whole and each hit placed in its line.
std::optional<Hit> ScanWholeBlock(const ListingStore& st, const Block& b, std::string_view text, bool down,
                                  bool whole) {
    std::optional<Hit> found;
    std::size_t from = 0;
    while (from + text.size() <= b.Size) {
        const void* at = ::memmem(b.Text.data() + from, b.Size - from, text.data(), text.size());
        if (!at) break;
        const auto h = static_cast<std::size_t>(static_cast<const char*>(at) - b.Text.data());
        const std::uint32_t n = b.LineAt(st, h);
        const std::string_view line = b.LineText(st, n);
        const std::size_t column = h - static_cast<std::size_t>(LineOffset(st, n) - b.Base);
        if (!line.empty() && column + text.size() <= line.size() && (!whole || WholeAt(line, column, text))) {
            found = Hit{n, column};
            if (down) break;
            from = static_cast<std::size_t>(EndOf(st, n) - b.Base); // the line's first hit is its hit
            continue;
        }
        from = h + 1;
    }
    return found;
}

// The first line in visiting order of the block that carries the mask and holds the text.
std::optional<Hit> ScanMarkedLines(const ListingStore& st, const Block& b, std::string_view text, bool down,
                                   std::uint32_t mask, bool whole, bool fold) {
    char folded[MaxLineLength];
    for (std::uint32_t i = 0; i < b.End - b.First; ++i) {
        const std::uint32_t n = down ? b.First + i : b.End - 1 - i;
        if (!Marked(st, n, mask)) continue;
        std::string_view line = b.LineText(st, n);
        if (fold) {
            std::memcpy(folded, line.data(), line.size());
            FoldCase(folded, line.size());
            line = std::string_view(folded, line.size());
        }
        const std::size_t p = FindInLine(line, text, whole);
        if (p != std::string_view::npos) return Hit{n, p};
    }
    return std::nullopt;
}

} // namespace

std::uint32_t SearchLines(ListingStore& st, const LineSearch& search) {
    const std::uint32_t count = std::min(st.LineCount, st.LinesStored);
    if (search.Text.empty() || search.Text.size() > MaxLineLength || count == 0) return 0;
    std::string text(search.Text);
    const bool fold = !search.MatchCase;
    if (fold) FoldCase(text.data(), text.size());
    const std::uint32_t mask = search.MarkMask;
    Block block;
    std::optional<Hit> hit;
    if (search.Down) {
        const std::uint32_t stop = std::min(count, search.Stop);
        for (std::uint32_t n = search.Start; !hit && n < stop; n = block.End) {
            while (n < stop && !Marked(st, n, mask))
                ++n;
            if (n >= stop) break;
            block.First = n;
            block.End = BlockEndFrom(st, n, stop);
            // Marked lines are few: each is folded alone.
            ReadBlock(st, block, fold && mask == 0);
            hit = mask == 0 ? ScanWholeBlock(st, block, text, true, search.WholeName)
                            : ScanMarkedLines(st, block, text, true, mask, search.WholeName, fold);
        }
    } else {
        for (std::int64_t n = std::min(search.Start, count - 1); !hit && n >= 0; n = std::int64_t{block.First} - 1) {
            while (n >= 0 && !Marked(st, static_cast<std::uint32_t>(n), mask))
                --n;
            if (n < 0) break;
            block.End = static_cast<std::uint32_t>(n) + 1;
            block.First = BlockStartTo(st, static_cast<std::uint32_t>(n));
            ReadBlock(st, block, fold && mask == 0);
            hit = mask == 0 ? ScanWholeBlock(st, block, text, false, search.WholeName)
                            : ScanMarkedLines(st, block, text, false, mask, search.WholeName, fold);
        }
    }
    if (!hit) return 0;
    const auto first = static_cast<std::uint16_t>(hit->Column);
    const auto last = static_cast<std::uint16_t>(hit->Column + text.size() - 1);
    MarkFound(st, hit->Line, static_cast<std::uint16_t>(first | (last << 8)));
    return hit->Line + 1;
}

} // namespace zorbix
