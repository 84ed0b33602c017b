#include "listing/resource_refs.h"

namespace zorbix {

std::string ResourceRefLabel(ResourceUse use, std::string_view id) {
    // By ResourceUse.
    static constexpr const char* Labels[] = {
        "* Possible String Resource ", "* Possible Dialog Resource ",       "* Possible Control ",
        "* Possible Menu Resource ",   "* Possible Accelerators Resource ", "* Possible Icon Resource ",
        "* Possible Cursor Resource ", "* Possible Bitmap Resource ",
    };
    return Labels[static_cast<int>(use)] + std::string(id);
}

std::string ResourceRefLabel(ResourceUse use, std::uint32_t id) { return ResourceRefLabel(use, std::to_string(id)); }

} // namespace zorbix
