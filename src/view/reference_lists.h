#pragma once
// The import, export and string data lists: their entries in alphabetical order, and the search
// for the next line that refers to the entry a double-click chose, theirs and the Resources
// list's (resource_list.h).
#include <cstddef>
#include <vector>

#include "analysis/image_tables.h"
#include "base/host.h"
#include "listing/string_refs.h"
#include "view/navigation.h"

namespace zorbix {

// Sorted without regard to letter case (ties in exact order): every imported function's name,
// every export (two of one name stay two entries, each with its own export), and each distinct
// string data text once. None for the Resources list.
std::vector<ListEntry> ListEntries(ListWindow kind, const ImageTables& image, const StringRefTable& strings);
// What the list's window shows.
ListWindowData ListWindowFor(ListWindow kind, const std::vector<ListEntry>& entries);

// A double-click on entry row: the search for it waits for the next idle pass.
void ChooseListEntry(ReferenceList& list, ListWindow kind, std::size_t row, const ImageTables& image);

// The next line after the last place found that refers to the list's chosen entry, from the start
// of the code again when there is none below; only lines with the list's mark count, and the
// entry only as a whole name. An export starts just above its address line.
void ReferenceSearch(NavigationRecords r, Host& host, ListWindow kind);

} // namespace zorbix
