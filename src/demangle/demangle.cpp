#include "demangle/demangle.h"

namespace zorbix {

// Placeholder until the demangler lands: names pass unchanged.
std::string DemangleName(std::string_view name) { return std::string(name.substr(0, 80)); }

std::string StoredName(std::string_view name, bool demangle, std::size_t maxLength) {
    std::string out = (demangle && !name.empty() && name[0] == '@') ? DemangleName(name)
                                                                     : std::string(name);
    if (out.size() > maxLength) out.resize(maxLength);
    return out;
}

} // namespace zorbix
