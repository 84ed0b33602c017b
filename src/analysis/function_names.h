#pragma once
// What a PE image's own tables call its functions: the named exports, then the function symbols
// of the COFF symbol table an image not stripped after linking still holds. One name per address,
// kept by address for the walk and by name for finding a function.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/image_tables.h"
#include "analysis/input_file.h"

namespace zorbix {

struct FunctionName {
    std::uint32_t Address = 0; // as the listing's addresses: ImageBase + RVA (the RVA in a PE32+ image)
    // As shown: C++ names demangled, other bytes than printable ASCII as \u00XX, at most
    // MaxFunctionNameLength characters.
    std::string Name;
};

struct FunctionNames {
    std::vector<FunctionName> ByAddress; // ascending, one name per address
    std::vector<std::uint32_t> ByName;   // positions in ByAddress, by name, then by address
};

// The names of the functions in the executable objects of a PE image, at most MaxFunctionNames.
// Where several name one address, the most trusted is kept: a named export (the first in the
// export table), else an EXTERNAL symbol, else a STATIC one (each the first in the symbol table).
// The i386 compilers' "_" before C names is dropped from symbols. With image.DemangleNames,
// Itanium names ("_Z...") are demangled by the C++ runtime, and symbols of the Borland form
// ("@...$...") as exports are; MSVC names ("?...") and fastcall names ("@name@8") stay as stored.
FunctionNames ReadFunctionNames(const InputData& in, const ImageTables& image);

// The entry named text exactly (the lowest address of several of that name), else the only name
// that begins with text. Nothing for an empty text or a beginning that several names share.
std::optional<FunctionName> FindFunctionByName(const FunctionNames& names, std::string_view text);

// The names by address for a walk, which asks in ascending order of address: each question
// steps on from the last one. An address below the last one asked is looked up afresh.
class FunctionNameCursor {
  public:
    explicit FunctionNameCursor(const FunctionNames& names) : Names_(&names) {}

    // The name of the function that begins at address.
    std::optional<std::string_view> At(std::uint32_t address);

  private:
    const FunctionNames* Names_;
    std::size_t Next_ = 0; // entries before it lie below the last address asked
};

} // namespace zorbix
