#include "listing/code_walk.h"

namespace zorbix {

// The 32-bit walk comes with the decoder; until then the listing ends after the header.
bool CodeWalk32(DisassemblyState&, Host&) { return true; }

} // namespace zorbix
