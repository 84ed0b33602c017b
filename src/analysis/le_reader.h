#pragma once
// LE (virtual device driver) header and object table, and the LE listing header.
#include <cstdint>

#include "app/host.h"
#include "app/state.h"

namespace zorbix {

// FileBuffer holds the file from the new header on. Sets IsLE and reads header and objects.
bool ReadLeTables(DisassemblyState& s, Host& host);
// The file offset and size of the code region (the data pages of the objects read).
void ComputeLeRegion(DisassemblyState& s, std::uint32_t& start, std::uint32_t& size);
void WriteLeHeader(DisassemblyState& s);

} // namespace zorbix
