#include "analysis/le_reader.h"

namespace zorbix {

// The LE tables are read by a later step; until then an LE file loads with an empty header
// and an empty code region.
bool ReadLeTables(DisassemblyState& s, Host&) {
    s.IsLE = true;
    return true;
}
void ComputeLeRegion(DisassemblyState&, std::uint32_t& start, std::uint32_t& size) {
    start = 0;
    size = 0;
}
void WriteLeHeader(DisassemblyState&) {}

} // namespace zorbix
