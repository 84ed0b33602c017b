#pragma once
// The Resources list: every string, dialog, control, menu, menu item, accelerator table and
// accelerator with its id and text, sorted by type and id, each with the reference label its
// double-click searches the code for.
#include <vector>

#include "analysis/resources.h"
#include "view/navigation_state.h"

namespace zorbix {

// Controls without an id (-1), separators and the popups of standard menus, which have none,
// are left out. A menu item and an accelerator search for the load of their menu or table.
std::vector<ListEntry> ResourceListEntries(const ResourceSet& set);

} // namespace zorbix
