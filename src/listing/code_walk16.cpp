#include "listing/code_walk.h"

namespace zorbix {

// The 16-bit walk comes with the 16-bit decoder; until then the listing ends after the header.
bool CodeWalk16(DisassemblyState&, Host&) { return true; }

} // namespace zorbix
