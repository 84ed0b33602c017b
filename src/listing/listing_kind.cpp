/*
 * Picks the listing kind from the image tables, testing the 16-bit flags before IsPe32Plus.
 */
#include "listing/listing_kind.h"

#include "analysis/image_tables.h"

namespace zorbix {

ListingKind KindOfListing(const ImageTables& image) {
    if (image.IsNE || image.Is16BitBinary) return ListingKind::Seg16;
    return image.IsPe32Plus ? ListingKind::Flat64 : ListingKind::Flat32;
}

} // namespace zorbix
