#include "listing/data_texts.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "listing/string_refs.h"

namespace zorbix {

namespace {

// A stretch of the image by listing address, [From, To), whose bytes lie at FileOffset.
struct Piece {
    std::uint64_t From = 0, To = 0;
    std::uint64_t FileOffset = 0;
};

bool ListedAsCode(const ImageTables& image, std::size_t i) {
    return i == image.CodeObjectIndex || (image.HasSecondCodeObject && i == image.CodeObjectIndex + 1u);
}

bool HoldsTables(const ObjectEntry& o) { return o.Name == ".idata" || o.Name == ".rsrc" || o.Name == ".reloc"; }

// The pieces of the objects that may hold texts, with the tables cut out, ascending and each
// after the one before it (an object that overlaps the one before keeps what lies past it).
std::vector<Piece> DataPieces(const ImageTables& image) {
    std::vector<Piece> pieces;
    const std::uint64_t base = image.ImageBase;
    for (std::size_t i = 0; i < std::min<std::size_t>(image.ObjectCount, MaxObjects); ++i) {
        const ObjectEntry& o = image.ObjectTable[i];
        if (ListedAsCode(image, i) || o.RawSize == 0 || HoldsTables(o)) continue;
        const std::uint64_t from = base + o.Rva;
        pieces.push_back({from, std::min<std::uint64_t>(from + o.RawSize, std::uint64_t{UINT32_MAX} + 1), o.RawOffset});
    }
    for (const RvaSpan& table : image.TableSpans) {
        if (table.Rva == 0 || table.Size == 0) continue;
        const std::uint64_t from = base + table.Rva, to = from + table.Size;
        std::vector<Piece> kept;
        for (const Piece& p : pieces) {
            if (to <= p.From || from >= p.To) {
                kept.push_back(p);
                continue;
            }
            if (from > p.From) kept.push_back({p.From, from, p.FileOffset});
            if (to < p.To) kept.push_back({to, p.To, p.FileOffset + (to - p.From)});
        }
        pieces = std::move(kept);
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.From < b.From; });
    std::vector<Piece> apart;
    std::uint64_t end = 0;
    for (Piece p : pieces) {
        if (p.From < end) {
            p.FileOffset += end - p.From;
            p.From = end;
        }
        if (p.From >= p.To) continue;
        apart.push_back(p);
        end = p.To;
    }
    return apart;
}

// Runs shorter than this are scanned again each time; longer ones once per walk.
constexpr std::size_t ShortRun = 256;

// The end of the run of characters from p on: the first byte that is none (ASCII, step 1), or
// the first unit that is none (wide, step 2).
template <std::size_t Step>
std::size_t RunEnd(const TextRegion& r, TextRunCache& runs, std::size_t p) {
    const auto character = [&](std::size_t q) {
        return IsTextByte(r.Bytes[q]) && (Step == 1 || (q + 1 < r.Size && r.Bytes[q + 1] == 0));
    };
    const std::size_t shortEnd = std::min<std::size_t>(r.Size, p + ShortRun);
    std::size_t q = p;
    while (q < shortEnd && character(q))
        q += Step;
    if (q < shortEnd || q >= r.Size) return q;
    auto& ends = runs.Ends[Step - 1];
    const std::uint64_t key = std::uint64_t{r.Start} + p;
    if (const auto it = ends.find(key); it != ends.end()) return static_cast<std::size_t>(it->second);
    while (q < r.Size && character(q))
        q += Step;
    ends.emplace(key, q);
    return q;
}

} // namespace

DataTexts FindDataTexts(const InputData& in, const ImageTables& image, const std::uint8_t* code,
                        std::uint64_t codeBytes) {
    DataTexts texts;
    if (image.IsNE || image.IsLE || image.IsSingleObject) return texts;
    for (const Piece& p : DataPieces(image)) {
        std::uint64_t size = p.To - p.From;
        const std::uint8_t* bytes = nullptr;
        if (p.FileOffset >= image.CodeFileOffset && p.FileOffset - image.CodeFileOffset + size <= codeBytes) {
            bytes = code + (p.FileOffset - image.CodeFileOffset);
        } else {
            // Objects before the code, or past what the walk reads of the file.
            std::vector<std::uint8_t>& copy = texts.Copies.emplace_back(static_cast<std::size_t>(size));
            size = ReadInputInto(in, p.FileOffset, copy);
            copy.resize(static_cast<std::size_t>(size));
            bytes = copy.data();
        }
        if (size != 0)
            texts.Regions.push_back({static_cast<std::uint32_t>(p.From), static_cast<std::uint32_t>(size), bytes});
    }
    return texts;
}

namespace {

// The verdict of an address not asked about lately.
TextVerdict Judge(const DataTexts& texts, TextRunCache& runs, std::uint64_t address) {
    TextVerdict v{.Address = address};
    const auto after = std::upper_bound(texts.Regions.begin(), texts.Regions.end(), address,
                                        [](std::uint64_t a, const TextRegion& r) { return a < r.Start; });
    if (after == texts.Regions.begin()) return v;
    const TextRegion& r = *(after - 1);
    if (address - r.Start >= r.Size) return v;
    const std::size_t p = static_cast<std::size_t>(address - r.Start);
    const std::uint8_t* b = r.Bytes;
    if (!IsTextByte(b[p])) return v;
    v.Bytes = b + p;
    if (p == 0 || !IsTextByte(b[p - 1])) {
        const std::size_t q = RunEnd<1>(r, runs, p);
        if (q - p >= 4 && q < r.Size && b[q] == 0) {
            v.Length = static_cast<std::uint32_t>(q - p);
            v.Kind = TextKind::Ascii;
            return v;
        }
    }
    // A character unit before the first belongs to the text only where a wide text could hold it:
    // after a zero byte or the start. After any other byte it is the end of an ASCII text, its
    // last character and zero byte, as literals lie one after the other.
    const bool unitBefore = p >= 2 && IsTextByte(b[p - 2]) && b[p - 1] == 0 && (p == 2 || b[p - 3] == 0);
    if (p + 1 < r.Size && b[p + 1] == 0 && !unitBefore) {
        const std::size_t q = RunEnd<2>(r, runs, p);
        if ((q - p) / 2 >= 4 && q + 1 < r.Size && b[q] == 0 && b[q + 1] == 0) {
            v.Length = static_cast<std::uint32_t>((q - p) / 2);
            v.Kind = TextKind::Wide;
        }
    }
    return v;
}

} // namespace

FoundText TextAt(const DataTexts& texts, TextRunCache& runs, std::uint64_t address, char* out, std::size_t room) {
    // Direct-mapped by a multiplicative hash of the address's low half.
    const std::uint32_t slot = (static_cast<std::uint32_t>(address) * 0x9E3779B1u) >> 22;
    static_assert(std::tuple_size_v<decltype(runs.Verdicts)> == 1u << 10);
    TextVerdict& v = runs.Verdicts[slot];
    if (v.Address != address) v = Judge(texts, runs, address);
    const std::size_t n = std::min<std::size_t>(v.Length, room);
    if (v.Kind == TextKind::Ascii) {
        std::memcpy(out, v.Bytes, n);
    } else if (v.Kind == TextKind::Wide) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<char>(v.Bytes[2 * i]);
    }
    return {v.Kind, n};
}

} // namespace zorbix
