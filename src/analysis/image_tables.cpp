#include "analysis/image_tables.h"

#include <new>

namespace zorbix {

bool ResetImageForLoad(ImageTables& image) {
    image = ImageTables{};
    try {
        image.ExportNames.assign(MaxExports, std::string());
        image.ExportAddresses.assign(MaxExports, 0);
        image.ExportOrdinals.assign(MaxExports, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace zorbix
