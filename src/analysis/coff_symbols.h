#pragma once
// The COFF symbol table that an image not stripped after linking still holds (MinGW programs and
// DLLs): the function symbols of its code objects.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/image_tables.h"
#include "analysis/input_file.h"

namespace zorbix {

struct CoffFunctionSymbol {
    std::uint32_t Rva = 0;
    bool External = false; // storage class EXTERNAL (seen by other files); STATIC otherwise
    std::string Name;      // as the table holds it, at most MaxSymbolNameLength characters
};

// The symbols, in table order, whose type is a function, whose storage class is EXTERNAL or
// STATIC, and whose value lies in an executable object; their names short (8 bytes) or from the
// string table after the symbols. A symbol whose name cannot be read whole is left out (an
// offset outside the string table, no terminator before its end), as is everything past the
// file's end; at most MaxFunctionNames symbols. Empty when the image has no symbol table.
std::vector<CoffFunctionSymbol> ReadCoffFunctionSymbols(const InputData& in, const ImageTables& image);

} // namespace zorbix
