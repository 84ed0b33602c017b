// The walk's fields of a listing that was walked in another run.
#include <algorithm>
#include <optional>

#include "listing/code_address.h"
#include "listing/code_walk.h"
#include "listing/listing_reader.h"

namespace zorbix {

namespace {

// The first address line from n on and before end, its address in address; end when there is none.
std::uint32_t NextAddressLine(ListingStore& st, std::uint32_t n, std::uint32_t end, LineBuffer& buffer,
                              CodeAddress& address) {
    const std::uint32_t width = AddressFieldWidth(st.Kind);
    for (; n < end; ++n) {
        if (st.LineSizes[n] < width) continue;
        const std::optional<CodeAddress> line = LineAddress(st.Kind, ReadLinePrefix(st, n, width, buffer));
        if (!line) continue;
        address = *line;
        return n;
    }
    return end;
}

// The walk entered the second code object at the first instruction whose address lies in it;
// the address lines rise through the listing, so the line is found by halves. The trailer's
// end line carries the highest address and does not count.
void FindSecondObjectStart(WalkRecords& s) {
    ListingStore& st = s.Listing;
    const CodeAddress key = FlatCodeAddress(s.Image, s.Image.ImageBase + s.Image.SecondCodeRva);
    const std::uint32_t end = std::min(st.LineCount, st.LinesStored);
    LineBuffer buffer;
    CodeAddress address;
    std::uint32_t low = std::min(st.CodeListingLine, end), high = end;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        const std::uint32_t line = NextAddressLine(st, mid, end, buffer, address);
        if (line == end || address >= key)
            high = mid;
        else
            low = line + 1;
    }
    const std::uint32_t first = NextAddressLine(st, low, end, buffer, address);
    if (first == end || address == FlatAddress(st.Kind, UINT64_MAX)) return;
    s.Walk.SecondObjectStartAddress = FlatWalkAddress(s.Image, address);
    s.Walk.SecondObjectShift = s.Image.SecondCodeRva - s.Image.CodeSize - s.Image.CodeRva;
    for (std::uint32_t n = first; n-- > st.CodeListingLine;) {
        if (NextAddressLine(st, n, n + 1, buffer, address) == n) {
            s.Walk.FirstObjectLastAddress = FlatWalkAddress(s.Image, address);
            break;
        }
    }
}

} // namespace

void RestoreWalkFields(WalkRecords& s) {
    // The 16-bit choice of raw code comes from the project, after the load set the kind.
    s.Listing.Kind = KindOfListing(s.Image);
    const bool code16 = s.Image.IsNE || s.Image.Is16BitBinary;
    s.Decode.Kind = code16                                  ? CodeKind::Code16
                    : s.Listing.Kind == ListingKind::Flat64 ? CodeKind::Code64
                                                            : CodeKind::Code32;
    s.Decode.AddressBase64 = s.Image.ImageBase64;
    // The load started the walk's record afresh: the second object's fields stay 0 unless found.
    if (code16) return;
    // As many bytes as the walk read of the code region.
    const std::uint64_t inFile =
        s.Input.InputFileSize > s.Image.CodeFileOffset ? s.Input.InputFileSize - s.Image.CodeFileOffset : 0;
    const std::uint64_t read = std::min<std::uint64_t>({s.Image.RawImageSize, s.Input.FileBufferSize, inFile});
    s.Walk.WalkLength = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{s.Image.CodeSize} + s.Image.SecondCodeSize, read));
    if (s.Image.HasSecondCodeObject && s.Walk.WalkLength > s.Image.CodeSize) FindSecondObjectStart(s);
}

} // namespace zorbix
