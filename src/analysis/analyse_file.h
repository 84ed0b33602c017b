#pragma once
#include "app/host.h"
#include "app/state.h"

namespace zorbix {

// Loads InputFile: detects its format, reads its headers, writes the listing header and
// runs the code walk. With headersOnly (a project load) it rebuilds the tables, writes
// nothing and walks nothing.
bool AnalyseFile(DisassemblyState& s, Host& host, bool headersOnly);

// A COM file: ".com" or ".COM" anywhere in the path.
bool IsComFileName(std::string_view path);

} // namespace zorbix
