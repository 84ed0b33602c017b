#include "analysis/ne_reader.h"

namespace zorbix {

// The NE tables are read by a later step; until then an NE file loads with an empty header.
bool ReadNeTables(DisassemblyState& s, Host&) {
    s.IsNE = true;
    return true;
}
bool BuildNeObjects(DisassemblyState&, Host&) { return true; }
void FindNeDataSegments(DisassemblyState&) {}
bool ReadNeNames(DisassemblyState&) { return true; }
void WriteNeHeader(DisassemblyState&) {}

} // namespace zorbix
