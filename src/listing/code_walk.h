#pragma once
#include "app/host.h"
#include "app/state.h"

namespace zorbix {

// The code walks write the assembly code listing after the header: CodeWalk32 for PE, LE and
// 32-bit raw code, CodeWalk16 for NE files and 16-bit raw code. False when the walk failed.
bool CodeWalk32(DisassemblyState& s, Host& host);
bool CodeWalk16(DisassemblyState& s, Host& host);

} // namespace zorbix
