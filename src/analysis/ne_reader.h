#pragma once
// NE (16-bit Windows) header, segments, entry table and names, and the NE listing header.
#include "app/host.h"
#include "app/state.h"

namespace zorbix {

// FileBuffer holds the file from the new header on. Sets IsNE and reads the tables.
bool ReadNeTables(DisassemblyState& s, Host& host);
// Builds ObjectTable from the segments, the code summary and RawImageSize.
bool BuildNeObjects(DisassemblyState& s, Host& host);
void FindNeDataSegments(DisassemblyState& s);
bool ReadNeNames(DisassemblyState& s);
void WriteNeHeader(DisassemblyState& s);

} // namespace zorbix
