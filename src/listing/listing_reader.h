#pragma once
// The read side of the listing store, for the view, the searches and the lists: lines by
// number into the caller's buffer, their marks and coloured spans, and the address lookups.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/capacities.h"
#include "listing/code_address.h"
#include "listing/listing_store.h"

namespace zorbix {

// Room for one listing line and its terminating zero.
using LineBuffer = std::array<char, MaxLineLength + 1>;

// The characters of line n, read into buffer; empty for a line that does not exist.
std::string_view ReadLine(ListingStore& st, std::uint32_t n, LineBuffer& buffer);
// Up to count leading characters of line n.
std::string_view ReadLinePrefix(ListingStore& st, std::uint32_t n, std::uint32_t count, LineBuffer& buffer);
// Reads bytes of the working file at offset into dst; returns how many arrived.
std::size_t ReadWorkingFile(ListingStore& st, std::uint64_t offset, char* dst, std::size_t count);

// Lines first to end - 1 read in one piece, however long they are: block gets the bytes from
// line first to the end of line end - 1, as far as the file gives them. Returns where line first
// begins in the file.
std::uint64_t ReadLineRange(ListingStore& st, std::uint32_t first, std::uint32_t end, std::vector<char>& block);
// Where line n lies in a block of blockSize bytes read from base; Length 0 when the block does
// not hold all of it (a failed write).
struct BlockLine {
    std::uint32_t Start = 0, Length = 0;
};
BlockLine LineInBlock(const ListingStore& st, std::uint32_t n, std::uint64_t base, std::size_t blockSize);

// Lines read through one block of the working file, so that a run of nearby lines costs one
// read. A line outside the block reads another: from the line on, or ending with it when the line
// lies before the block (a walk towards the start).
class LineCache {
  public:
    explicit LineCache(ListingStore& st, std::size_t blockBytes = 1u << 16) : St_(st), Block_(blockBytes) {}
    // Up to count leading characters of line n; empty for a line that does not exist.
    std::string_view Prefix(std::uint32_t n, std::uint32_t count);
    std::string_view Line(std::uint32_t n) { return Prefix(n, MaxLineLength); }

  private:
    ListingStore& St_;
    std::vector<char> Block_;
    std::uint64_t Base_ = 0;
    std::size_t Filled_ = 0;
};

// The marks of line n: FoundMark and its kind (ImportRefMark, ... as LineKindMask selects it).
inline std::uint32_t LineMarks(const ListingStore& st, std::uint32_t n) {
    return n < st.LinesStored ? st.LineIndex[n] & ~LineOffsetMask : 0;
}
// The kind of line n (ImportRefMark, ExportMark, StringRefMark, CrossRefMark, BannerMark), 0 for a
// line of none.
inline std::uint32_t LineKind(const ListingStore& st, std::uint32_t n) { return LineMarks(st, n) & LineKindMask; }
// The coloured span of line n: its start column in the low byte, its end in the high byte.
inline std::uint16_t LineSpan(const ListingStore& st, std::uint32_t n) {
    return n < st.LinesStored ? st.LineColours[n] : 0;
}
// Gives line n the found mark and the coloured span.
void MarkFound(ListingStore& st, std::uint32_t n, std::uint16_t span);

// Address lookups: the line that carries an address, none when no line does. They only read the
// listing; the caller marks the line it takes (MarkAddressLine). Address is the hit line's own:
// the key, or in nearest mode the address taken instead.
struct AddressHit {
    std::uint32_t Line = 0;
    CodeAddress Address;
};
// A flat listing's lookup of an address of the listing's kind (none for another kind).
std::optional<AddressHit> FindAddressLine32(ListingStore& st, const CodeAddress& key);
// The first line of the greatest flat address (of the listing's kind) at or below key; none when
// every address line lies above it. One halving search, however far below the key that address lies.
std::optional<AddressHit> FindAddressLineAtOrBelow32(ListingStore& st, const CodeAddress& key);
// A 16-bit listing's lookup, walking from startLine towards the key. Without allowNearest only the
// key's own line counts, also when the walk runs off either end of the listing; with it, a key
// without a line takes the nearest address line below where the walk stopped.
std::optional<AddressHit> FindAddressLine16(ListingStore& st, const CodeAddress& key, std::uint32_t startLine,
                                            bool allowNearest);
// Gives the hit line the found mark and colours its address field.
inline void MarkAddressLine(ListingStore& st, const AddressHit& hit) {
    MarkFound(st, hit.Line, static_cast<std::uint16_t>(AddressFieldWidth(hit.Address.Kind) << 8));
}

} // namespace zorbix
