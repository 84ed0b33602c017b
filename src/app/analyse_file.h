#pragma once
#include "app/state.h"
#include "base/host.h"

namespace zorbix {

// Loads InputFile: detects its format, reads its headers, writes the listing header and
// runs the code walk. With headersOnly (a project load) it rebuilds the tables, writes
// nothing and walks nothing.
bool AnalyseFile(DisassemblyState& s, Host& host, bool headersOnly);

} // namespace zorbix
