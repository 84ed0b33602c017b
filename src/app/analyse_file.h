#pragma once
#include "app/load_request.h"
#include "app/state.h"
#include "base/host.h"

namespace zorbix {

// Loads the opened InputFile as asked: detects its format, reads its headers, writes the listing
// header and runs the code walk. A headers-only load (a project's) rebuilds the tables, writes
// nothing and walks nothing.
bool AnalyseFile(DisassemblyState& s, Host& host, const LoadRequest& request);

} // namespace zorbix
