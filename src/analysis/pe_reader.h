#pragma once
// PE (32-bit Windows) headers, objects, imports and exports, and the listing header that PE and
// raw binary files share.
#include <initializer_list>
#include <string_view>

#include "analysis/image_tables.h"
#include "analysis/input_file.h"
#include "analysis/read_failure.h"

namespace zorbix {

// FileBuffer holds the file from the new header on (up to 65,535 bytes). Fills the header
// values, ObjectTable, the code summary and RawImageSize; the reason when the file cannot be
// loaded as PE.
ReadFailure ReadPeHeaders(InputData& in, ImageTables& image);

// Whether the object's flags let its bytes run as code.
bool IsExecutableObject(const ObjectEntry& o);
// Index of the first object among all but the last whose name is one of names, or -1.
int FindPeObjectBeforeLast(const ImageTables& image, std::initializer_list<std::string_view> names);
// The first object whose RVA range (virtual or raw size, the larger) holds rva, or -1.
int FindPeObjectHolding(const ImageTables& image, std::uint32_t rva);
// The object the imports are read from: ".idata" among all objects but the last, else the
// object that holds ImportDirectoryRva (the last one included); -1 when there is none.
int FindPeImportObject(const ImageTables& image);

// Fills ImportTable from the object that holds the import directory. False when it cannot be read.
bool ReadPeImports(InputData& in, ImageTables& image);
void LocateExportRegion(ImageTables& image);
// Imports from the object that holds them, then exports when the header has an export directory.
ReadFailure ReadPeImportsAndExports(InputData& in, ImageTables& image);
ReadFailure ReadPeExports(InputData& in, ImageTables& image);
// The name the export table gives an address table entry that no name refers to.
inline constexpr std::string_view UnnamedExport = "No Name Assigned";
// PE32+: FunctionStarts from the function table, as far as the object that holds it has the
// data; at most MaxFunctionStarts of them. A table that cannot be read leaves none.
void ReadPeFunctionStarts(InputData& in, ImageTables& image);

} // namespace zorbix
