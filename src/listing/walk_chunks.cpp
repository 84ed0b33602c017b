/*
 * Lets spans of code be listed into chunks of their own and joins the results to the main listing.
 * PrepareChunk empties a chunk for its walk, FindMeeting looks for a line start where two chunks
 * agree, PieceFits tells whether a run of line starts can be taken over unchanged, and AppendPiece
 * copies it. Tops ties these together: each entry holds a line start's code index and state, and
 * the chunk's line and reference counts at that point. A piece runs from Tops[first] up to, not
 * including, Tops[end], so end must itself be a valid entry. AppendPiece checks no limits, so
 * PieceFits has to come first.
 */
#include "listing/walk_chunks.h"

#include <algorithm>
#include <cstring>

namespace zorbix {

namespace {

// Lines a span of code may make at most: three for a zero byte between two others (a filler line
// and two blank lines), and the lines one line start may add.
constexpr std::uint32_t LineStartLines = MaxExports + 300;

// A line equal to LineCount has no offset yet, so the file's size serves as the end. That lets a
// piece reach the chunk's last line.
std::uint64_t PieceOffset(const ListingStore& st, std::uint32_t line) {
    return line < st.LineCount ? LineOffset(st, line) : st.WorkingFile.Size();
}

} // namespace

bool PrepareChunk(WalkChunk& chunk, ListingKind kind, std::uint32_t span, ChunkStrings from,
                  const StringRefTable& strings) {
    ListingStore& st = chunk.Listing;
    // One LineStartLines is the reserve ChunkNearCapacity keeps free, the other is room beyond it.
    // The 64-bit factor keeps a large span from overflowing.
    const std::uint64_t lines = 3ull * span + 2 * LineStartLines;
    // Arrays that are already large enough are kept, so a chunk can be prepared again without
    // allocating.
    if (st.MaxLines < lines) {
        if (!st.LineIndex.Reset(lines) || !st.LineSizes.Reset(lines) || !st.LineColours.Reset(lines)) {
            // Some of the arrays may already have been replaced, so a capacity of 0 makes the next
            // call allocate them all.
            st.MaxLines = 0;
            return false;
        }
        st.MaxLines = static_cast<std::uint32_t>(lines);
    }
    if (chunk.Strings.StringPool.empty() &&
        (!chunk.Strings.StringPool.Reset(StringPoolSize) || !chunk.Strings.StringOffsets.Reset(MaxStringRefs)))
        return false;
    st.Kind = kind;
    st.TextLimit = MaxWorkingFileBytes;
    st.LineCount = st.LinesStored = st.ReservedLines = 0;
    st.WriteOk = true;
    st.ImportRefPending = st.ExportLinePending = st.StringRefPending = false;
    st.EntryPointLineKnown = false;
    st.WorkingFile.KeepInMemory(std::size_t{span} * 24);
    chunk.StringsFrom = from;
    chunk.Strings.RefLimit = strings.RefLimit;
    // Full starts at the limit, so StringRefRoom refuses each reference; Listing goes on from the
    // main table's present counts; Own starts empty.
    chunk.Strings.StringRefCount = from == ChunkStrings::Full      ? strings.RefLimit
                                   : from == ChunkStrings::Listing ? strings.StringRefCount
                                                                   : 0;
    chunk.Strings.StringPoolUsed = from == ChunkStrings::Listing ? strings.StringPoolUsed : 0;
    chunk.Tops.clear();
    chunk.Tops.reserve(span / 2 + 64); // about one line start per two or three bytes
    chunk.EntryLines.clear();
    chunk.BannerLine = UINT32_MAX;
    return true;
}

// True when the longest possible line start, LineStartLines lines of full length, might no longer
// fit.
bool ChunkNearCapacity(const WalkChunk& chunk) {
    const ListingStore& st = chunk.Listing;
    return st.LineCount + LineStartLines >= st.MaxLines ||
           st.WorkingFile.Size() + std::uint64_t{LineStartLines} * (MaxLineLength + 2) >= st.TextLimit;
}

bool FindMeeting(const WalkChunk& from, std::size_t at, const WalkChunk& next, std::size_t& fromTop,
                 std::size_t& nextTop) {
    // Both Tops must be in rising Index order, for the search and for the two cursors, which only
    // move forward. With starts 100, 103, 105 in from and 101, 103, 105 in next, the first pair
    // compared is 103. If the states differ there, the walks could go on differently, so 105 is
    // tried next.
    if (next.Tops.empty()) return false;
    const auto begin =
        std::lower_bound(from.Tops.begin() + static_cast<std::ptrdiff_t>(at), from.Tops.end(), next.Tops[0].Index,
                         [](const LineTop& t, std::uint32_t index) { return t.Index < index; });
    std::size_t j = 0;
    for (std::size_t i = static_cast<std::size_t>(begin - from.Tops.begin()); i < from.Tops.size(); ++i) {
        const LineTop& t = from.Tops[i];
        while (j < next.Tops.size() && next.Tops[j].Index < t.Index)
            ++j;
        if (j == next.Tops.size()) return false;
        if (next.Tops[j].Index == t.Index && next.Tops[j].State == t.State) {
            fromTop = i;
            nextTop = j;
            return true;
        }
    }
    return false;
}

PieceFit PieceFits(const ListingStore& st, const StringRefTable& strings, const WalkChunk& chunk, std::size_t first,
                   std::size_t end) {
    const LineTop& a = chunk.Tops[first];
    const LineTop& b = chunk.Tops[end];
    const std::uint64_t lines = b.Line - a.Line;
    const std::uint64_t bytes = PieceOffset(chunk.Listing, b.Line) - PieceOffset(chunk.Listing, a.Line);
    // Beyond the piece itself, TrailerLines lines and 1 MiB of text must stay free.
    if (std::uint64_t{st.LineCount} + lines + TrailerLines >= st.MaxLines ||
        st.WorkingFile.Size() + bytes + (1u << 20) >= st.TextLimit)
        return PieceFit::NearLimit;
    switch (chunk.StringsFrom) {
    // The chunk began with the listing's own counts, so it judged the room for references as the
    // listing would.
    case ChunkStrings::Listing:
        return PieceFit::Fits;
    case ChunkStrings::Full:
        // The chunk collected no references, which matches the listing only if its table has no
        // room now either.
        return StringRefRoom(strings) ? PieceFit::OtherStrings : PieceFit::Fits;
    case ChunkStrings::Own:
        break;
    }
    // A chunk whose own table filled may have left out a reference the listing had room for.
    if (!StringRefRoom(chunk.Strings)) return PieceFit::OtherStrings;
    if (b.Refs == a.Refs) return PieceFit::Fits;
    // The table only grows: room before the last reference means room before each.
    const std::uint64_t poolBefore = chunk.Strings.StringOffsets[b.Refs - 1] - chunk.Strings.StringOffsets[a.Refs];
    // Room is tested before a reference is added, so the last one itself isn't counted. For
    // references 4 to 6 the pool test adds offset[6] - offset[4], and the count test adds 2.
    return strings.StringPoolUsed + poolBefore < StringPoolLimit &&
                   std::uint64_t{strings.StringRefCount} + (b.Refs - a.Refs - 1) < strings.RefLimit
               ? PieceFit::Fits
               : PieceFit::OtherStrings;
}

// Returns the line start from which the walk must go on: end when the whole piece went in, an
// earlier one after a failed write.
std::size_t AppendPiece(WalkRecords& s, const WalkChunk& chunk, std::size_t first, std::size_t end,
                        std::uint32_t firstAddress) {
    ListingStore& st = s.Listing;
    // Taken before the append raises LineCount, because chunk lines are turned into listing lines
    // from it below.
    const std::uint32_t baseLine = st.LineCount;
    const std::uint32_t from = chunk.Tops[first].Line;
    std::uint32_t n = from + AppendStoredLines(st, chunk.Listing, from, chunk.Tops[end].Line);
    std::size_t stop = end;
    if (n < chunk.Tops[end].Line) {
        // A write failed: the rest of that line start's lines follow one by one, as they would
        // have been written, and the walk in order goes on from the next line start.
        stop = static_cast<std::size_t>(
            std::upper_bound(chunk.Tops.begin() + first, chunk.Tops.begin() + end, n - 1,
                             [](std::uint32_t line, const LineTop& t) { return line < t.Line; }) -
            chunk.Tops.begin());
        while (n < chunk.Tops[stop].Line)
            n += AppendStoredLines(st, chunk.Listing, n, chunk.Tops[stop].Line);
    }
    // From here on stop replaces end, so references and marks of lines that weren't taken stay
    // behind.
    const std::uint32_t lineEnd = chunk.Tops[stop].Line;
    auto placed = [&](std::uint32_t line) { return line >= from && line < lineEnd; };

    const std::uint32_t refFirst = chunk.Tops[first].Refs, refEnd = chunk.Tops[stop].Refs;
    if (refEnd > refFirst) {
        const StringRefTable& t = chunk.Strings;
        const std::uint32_t poolFirst = t.StringOffsets[refFirst];
        // The last reference has no next offset to end at, so its text ends where the used pool
        // does.
        const std::uint32_t poolEnd = refEnd < t.StringRefCount ? t.StringOffsets[refEnd] : t.StringPoolUsed;
        std::memcpy(s.Strings.StringPool.data() + s.Strings.StringPoolUsed, t.StringPool.data() + poolFirst,
                    poolEnd - poolFirst);
        // Offsets move with their texts: 260 in a block that began at 200 becomes 1060 when the
        // listing's pool held 1000 bytes. StringPoolUsed is raised only after the loop because
        // each step needs the old value.
        for (std::uint32_t r = refFirst; r < refEnd; ++r)
            s.Strings.StringOffsets[s.Strings.StringRefCount++] =
                t.StringOffsets[r] - poolFirst + s.Strings.StringPoolUsed;
        s.Strings.StringPoolUsed += poolEnd - poolFirst;
    }
    for (std::uint32_t line : chunk.EntryLines)
        if (placed(line)) {
            st.EntryPointLineKnown = true;
            st.EntryPointLine = baseLine + (line - from);
        }
    if (chunk.BannerLine != UINT32_MAX && placed(chunk.BannerLine)) {
        s.Walk.SecondObjectStartAddress = chunk.Walk.SecondObjectStartAddress;
        // The line before the banner's is the chunk's own unless the banner's line start begins
        // the piece.
        const bool atFirst = first + 1 >= chunk.Tops.size() || chunk.BannerLine < chunk.Tops[first + 1].Line;
        s.Walk.FirstObjectLastAddress = atFirst ? firstAddress : chunk.Walk.FirstObjectLastAddress;
    }
    return stop;
}

} // namespace zorbix
