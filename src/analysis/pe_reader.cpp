#include "analysis/pe_reader.h"

namespace zorbix {

// The PE tables are read by a later step; until then a PE file loads with an empty header.
bool ReadPeHeaders(DisassemblyState&, Host&) { return true; }
bool ReadPeImports(DisassemblyState&) { return true; }
void LocateExportRegion(DisassemblyState&) {}
bool ReadPeExports(DisassemblyState&, Host&) { return true; }

} // namespace zorbix
