#pragma once
#include <string>
#include <string_view>

namespace zorbix {

// Readable text for a mangled C++ name that begins with "@"; the name itself (cut to 80
// characters) when it cannot be made sense of. At most 80 characters.
std::string DemangleName(std::string_view name);

// What the analysis stores for an imported or exported name: demangled when it begins with
// "@" and demangling is on, then cut to maxLength characters.
std::string StoredName(std::string_view name, bool demangle, std::size_t maxLength);

} // namespace zorbix
