#pragma once
#include <cstdint>

#include "app/state.h"
#include "base/host.h"

namespace zorbix {

// Loads InputFile: detects its format, reads its headers, writes the listing header and
// runs the code walk. With headersOnly (a project load) it rebuilds the tables, writes
// nothing and walks nothing; a raw binary's code then starts at rawStartOffset, which the
// project keeps, where the walk asks the raw-binary dialog.
bool AnalyseFile(DisassemblyState& s, Host& host, bool headersOnly, std::uint32_t rawStartOffset = 0);

} // namespace zorbix
