#pragma once
// A listing of 2 million code lines as a walk writes them, made once per run: every seventh line
// an import reference, every twentieth a string reference (100,000 of them).
#include <cstdint>

#include "listing/listing_store.h"

namespace zorbix::bench {

inline constexpr std::uint32_t LongListingLines = 2'000'000;

// Line i holds the address 00401000 + 3 i. LineCount falls short only when it could not be made.
ListingStore& LongListing();

} // namespace zorbix::bench
