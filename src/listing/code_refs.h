#pragma once
// The direct calls and jumps of a flat listing, gathered by a first pass over the code before any
// line is written, and the lines the walk writes from them: the "Referenced by" block above each
// target and the banner of each named function.
#include <cstdint>
#include <string_view>
#include <vector>

#include "decoder/decoder_state.h"
#include "listing/code_address.h"
#include "listing/listing_store.h"

namespace zorbix {

// One transfer the walk lists: the buffer index of its target's line, the listing address of its
// own line (in a 64-bit listing the RVA), and its kind.
struct CodeTransfer {
    std::uint32_t TargetIndex = 0;
    std::uint32_t Source = 0;
    TransferKind Kind = TransferKind::None;
};

// One bit per buffer index of the walked code: where the walk starts a line.
class LineStartMap {
  public:
    explicit LineStartMap(std::uint32_t length) : Bits_((std::size_t{length} + 63) / 64) {}
    void Set(std::uint32_t index) { Bits_[index / 64] |= std::uint64_t{1} << (index % 64); }
    bool Has(std::uint32_t index) const {
        return index / 64 < Bits_.size() && ((Bits_[index / 64] >> (index % 64)) & 1) != 0;
    }

  private:
    std::vector<std::uint64_t> Bits_;
};

// What the first pass found, and how the blocks are cut when there are more transfers than the
// table takes.
struct CodeRefTable {
    // Every kept transfer whose target starts a line, by target, calls first, each kind by source.
    std::vector<CodeTransfer> ByTarget;
    std::uint64_t TargetsInsideLines = 0; // kept transfers whose target lies inside a line
    std::uint64_t TargetsOutsideCode = 0; // transfers whose target lies outside the walked code
    bool Cut = false;                     // MaxCodeTransfers reached: see CodeRefCollector
};

// Gathers the transfers of a pass in the order of their lines. Past MaxCodeTransfers (or the
// capacity given) no more are kept, and a target that loses one gets no block, so that every
// block written names all its sources.
class CodeRefCollector {
  public:
    CodeRefCollector(std::uint32_t walkLength, std::size_t capacity);
    void LineStart(std::uint32_t index) { Starts_.Set(index); }
    // targetIndex: none for a target outside the walked code.
    void Transfer(std::optional<std::uint32_t> targetIndex, std::uint32_t source, TransferKind kind);
    // The table, sorted, with the transfers to no line start counted and left out.
    CodeRefTable Finish();

  private:
    LineStartMap Starts_;
    std::vector<std::uint64_t> Lost_; // targets that lost a transfer to the capacity, one bit each
    std::size_t Capacity_;
    CodeRefTable Table_;
};

// The cross-reference block of the transfers [first, end), which share their target: a blank
// line, "* Referenced by CALL at" and "* Referenced by JUMP at" with the sources' address texts
// (jumps with (C) or (U)) one space apart, lines of at most 100 characters continued after 10
// spaces and "|", then the separator line; every line but the blank one marked CrossRefMark.
// base is added to each source (the 64-bit base of a 64-bit listing).
void WriteCrossRefBlock(ListingStore& st, ListingKind kind, std::uint64_t base, const CodeTransfer* first,
                        const CodeTransfer* end);

// A blank line and "//******************** Function NAME ********************", marked BannerMark.
void WriteFunctionBanner(ListingStore& st, std::string_view name);

} // namespace zorbix
