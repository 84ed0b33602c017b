/*
 * Gathers direct transfers during a first pass, then turns them into a sorted table and writes the
 * annotation lines built from it. Transfer and the line starts feed the collector in any order,
 * but Finish must come after both, because only then is it known which targets begin a line.
 * WriteCrossRefBlock relies on the order Finish leaves, and both block writers set the store's
 * annotation mark only while their own lines go out.
 */
#include "listing/code_refs.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "listing/string_refs.h"

namespace zorbix {

CodeRefCollector::CodeRefCollector(std::uint32_t walkLength, std::size_t capacity)
    : Starts_(walkLength), Capacity_(capacity) {}

void CodeRefCollector::Transfer(std::optional<std::uint32_t> targetIndex, std::uint32_t source, TransferKind kind) {
    if (!targetIndex) {
        ++Table_.TargetsOutsideCode;
        return;
    }
    if (Table_.ByTarget.size() < Capacity_) {
        Table_.ByTarget.push_back({*targetIndex, source, kind});
        return;
    }
    // The table never shrinks before Finish, so once it is full each later transfer lands here and
    // only its target is remembered. Target 130 sets bit 2 of word 2, growing the bitmap to three
    // words if needed.
    Table_.Cut = true;
    if (Lost_.size() <= *targetIndex / 64) Lost_.resize(*targetIndex / 64 + 1);
    Lost_[*targetIndex / 64] |= std::uint64_t{1} << (*targetIndex % 64);
}

CodeRefTable CodeRefCollector::Finish() {
    std::vector<CodeTransfer>& refs = Table_.ByTarget;
    // The bitmap reaches only as far as the highest lost target, so an index beyond it counts as
    // not lost.
    const auto lost = [&](std::uint32_t i) { return i / 64 < Lost_.size() && ((Lost_[i / 64] >> (i % 64)) & 1) != 0; };
    std::size_t kept = 0;
    for (const CodeTransfer& t : refs) {
        if (!Starts_.Has(t.TargetIndex)) {
            ++Table_.TargetsInsideLines;
        } else if (!lost(t.TargetIndex)) {
            // Compacts in place: kept never passes the entry being read, so no unread transfer is
            // overwritten.
            refs[kept++] = t;
        }
    }
    refs.resize(kept);
    refs.shrink_to_fit();
    std::sort(refs.begin(), refs.end(), [](const CodeTransfer& a, const CodeTransfer& b) {
        const bool aCall = a.Kind == TransferKind::Call, bCall = b.Kind == TransferKind::Call;
        if (a.TargetIndex != b.TargetIndex) return a.TargetIndex < b.TargetIndex;
        // Calls must precede jumps within a target, since WriteCrossRefBlock splits the range at
        // the first transfer that is not a call.
        if (aCall != bCall) return aCall;
        return a.Source < b.Source;
    });
    // Moves the table out, so the collector is spent after this call.
    return std::move(Table_);
}

namespace {

constexpr std::size_t MaxRefLine = 100;
constexpr std::string_view ContinuedLine = "          |";

// Writes one kind's lines: head, then each source's text, wrapped.
void WriteSources(ListingStore& st, std::string_view head, ListingKind kind, std::uint64_t base,
                  const CodeTransfer* first, const CodeTransfer* end) {
    char line[MaxLineLength + 1];
    std::memcpy(line, head.data(), head.size());
    std::size_t n = head.size();
    for (const CodeTransfer* t = first; t != end; ++t) {
        char piece[40];
        piece[0] = ' ';
        std::size_t p = 1 + PutAddressField(piece + 1, FlatAddress(kind, base + t->Source));
        if (t->Kind != TransferKind::Call) {
            std::memcpy(piece + p, t->Kind == TransferKind::Conditional ? "(C)" : "(U)", 3);
            p += 3;
        }
        // Tested before the piece is added, so a source is never split across lines and a
        // continuation line holds at least one.
        if (n + p > MaxRefLine) {
            WriteLine(st, std::string_view(line, n));
            std::memcpy(line, ContinuedLine.data(), ContinuedLine.size());
            n = ContinuedLine.size();
        }
        std::memcpy(line + n, piece, p);
        n += p;
    }
    WriteLine(st, std::string_view(line, n));
}

} // namespace

void WriteCrossRefBlock(ListingStore& st, ListingKind kind, std::uint64_t base, const CodeTransfer* first,
                        const CodeTransfer* end) {
    // With calls only, this equals end and the JUMP lines are skipped.
    const CodeTransfer* jumps =
        std::find_if(first, end, [](const CodeTransfer& t) { return t.Kind != TransferKind::Call; });
    WriteBlankLine(st);
    st.AnnotationMark = CrossRefMark;
    if (jumps != first) WriteSources(st, "* Referenced by CALL at", kind, base, first, jumps);
    if (jumps != end) WriteSources(st, "* Referenced by JUMP at", kind, base, jumps, end);
    WriteSeparatorLine(st);
    st.AnnotationMark = 0;
}

void WriteFunctionBanner(ListingStore& st, std::string_view name) {
    WriteBlankLine(st);
    st.AnnotationMark = BannerMark;
    std::string line = "//******************** Function ";
    line += name;
    line += " ********************";
    WriteLine(st, line);
    st.AnnotationMark = 0;
}

} // namespace zorbix
