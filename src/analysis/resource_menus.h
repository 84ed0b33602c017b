#pragma once
// Menu templates, standard (PE and NE) and extended (PE): the items in order, each popup
// followed by the items it opens.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/resource_text.h"
#include "base/byte_reader.h"

namespace zorbix {

struct MenuItem {
    std::uint8_t Depth = 0; // 0: the menu bar's own items
    bool Popup = false;
    bool Separator = false;
    std::uint32_t Id = 0;    // the popups of standard menus have none
    std::uint32_t Flags = 0; // standard: the item's flags; extended: its type
    std::uint32_t State = 0; // extended only
    std::u16string Text;
};

struct MenuTemplate {
    bool Extended = false;
    std::vector<MenuItem> Items;
};

// False when the data ends before the menu does, or popups nest deeper than
// MaxResourceNesting; the items read before are kept.
bool DecodeMenu(const ByteReader& data, ResourceFormat format, MenuTemplate& out);

} // namespace zorbix
