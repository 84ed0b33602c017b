#pragma once
// Saving the listing: its text, a byte copy of the working file, and the project file beside it
// that reopens the listing without a walk.
#include <cstdint>
#include <string>

#include "app/state.h"
#include "base/host.h"

namespace zorbix {

// Writes the text file and its project file; a listing opened from a project and saved under
// its own name rewrites only the project file. Both are written beside their targets and take
// their places only once both are complete, so a failure leaves the old files. False, with the
// user told why, when the save was refused or failed; only a complete save clears
// ListingUnsaved.
bool SaveListing(DisassemblyState& s, Host& host, const std::string& textPath);

// Before a listing is made for a save as textPath (the batch tool's): whether the save would be
// refused or its files could not be made, told as the save tells it. True when it may go on.
bool PrepareSave(const DisassemblyState& s, Host& host, const std::string& textPath);

// How much of a copy of total bytes is done, in percent.
unsigned CopiedPercent(std::uint64_t copied, std::uint64_t total);

} // namespace zorbix
