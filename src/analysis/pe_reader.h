#pragma once
// PE (32-bit Windows) headers, objects, imports and exports, and the listing header that PE and
// raw binary files share.
#include <initializer_list>
#include <string_view>

#include "app/host.h"
#include "app/state.h"

namespace zorbix {

// FileBuffer holds the file from the new header on (up to 65,535 bytes). Fills the header
// values, ObjectTable, the code summary and RawImageSize. False (message shown, if any) when
// the file cannot be loaded as PE.
bool ReadPeHeaders(DisassemblyState& s, Host& host);

// Index of the first object among all but the last whose name is one of names, or -1.
int FindPeObjectBeforeLast(const DisassemblyState& s,
                           std::initializer_list<std::string_view> names);
// The object the imports are read from: ".idata" among all objects but the last, else the
// object that holds ImportDirectoryRva (the last one included); -1 when there is none.
int FindPeImportObject(const DisassemblyState& s);

// Fills ImportTable from the object that holds the import directory. False when it cannot be read.
bool ReadPeImports(DisassemblyState& s);
void LocateExportRegion(DisassemblyState& s);
bool ReadPeExports(DisassemblyState& s, Host& host);
// Writes the header lines of a PE or raw binary file.
void WritePeHeader(DisassemblyState& s);

} // namespace zorbix
