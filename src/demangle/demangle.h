#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorbix {

// Readable text for a mangled C++ name that begins with "@"; the name itself (cut to 80
// characters) when it cannot be made sense of. At most 80 characters.
std::string DemangleName(std::string_view name);

// What the analysis stores for an imported or exported name: demangled when it begins with
// "@" and demangling is on, then cut to maxLength characters.
std::string StoredName(std::string_view name, bool demangle, std::size_t maxLength);

// The readable form of an Itanium C++ name ("_Z..."), as the C++ runtime's demangler writes it.
// Nothing when the runtime cannot read the name, or when the name might make it write more than
// limit bytes: a few hundred characters of back references can ask it for gigabytes, so the
// runtime is asked only when a bound taken from the name stays within limit.
std::optional<std::string> DemangleItaniumName(std::string_view name, std::size_t limit);

} // namespace zorbix
