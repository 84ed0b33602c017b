#pragma once
// A program's resources, read and decoded: the list of all of them, and the contents of the
// types a reader of the listing wants to see (strings, dialogs, menus, accelerators, version,
// manifest), looked up by type and id.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/image_tables.h"
#include "analysis/input_file.h"
#include "analysis/resource_accelerators.h"
#include "analysis/resource_dialogs.h"
#include "analysis/resource_menus.h"
#include "analysis/resource_strings.h"
#include "analysis/resource_tree.h"
#include "analysis/resource_version.h"

namespace zorbix {

// A decoded resource: its entry in the tree, what it holds, and whether its data held all of
// it.
template <typename T>
struct Decoded {
    std::uint32_t Entry = 0;
    T Value;
    bool Whole = true;
};

struct ResourceSet {
    ResourceFormat Format = ResourceFormat::Pe;
    ResourceTree Tree;
    std::vector<StringResource> Strings; // by id; the languages of one id in the file's order
    std::vector<Decoded<DialogTemplate>> Dialogs;
    std::vector<Decoded<MenuTemplate>> Menus;
    std::vector<Decoded<std::vector<Accelerator>>> Accelerators;
    std::vector<Decoded<VersionInfo>> Versions;
    std::vector<Decoded<std::u16string>> Manifests;
    std::uint32_t CutShort = 0;      // entries of those types whose data did not hold them whole
    bool DecodeLimitReached = false; // MaxResourceDecodeBytes decoded: later entries are listed only
};

// The resources of a PE image whose headers ReadPeHeaders has read, from the object that holds
// the resource directory; none when the image has no directory.
ResourceSet ReadPeResources(const InputData& in, const ImageTables& image);
// The resources of an NE image whose tables ReadNeTables has read.
ResourceSet ReadNeResources(const InputData& in, const ImageTables& image);

// Lookups by number, for the resources that code names by a constant. nullptr when there is none.
const ResourceEntry& EntryOf(const ResourceSet& set, std::uint32_t entry);
const ResourceEntry* FindEntry(const ResourceSet& set, std::uint16_t type, std::uint16_t id);
// The string of id, in the first language the file gives it in.
const StringResource* FindString(const ResourceSet& set, std::uint16_t id);
const Decoded<DialogTemplate>* FindDialogTemplate(const ResourceSet& set, std::uint16_t id);
const Decoded<MenuTemplate>* FindMenuTemplate(const ResourceSet& set, std::uint16_t id);

// A control of one of the dialogs, or an item of one of the menus, by position.
struct ControlPlace {
    std::uint32_t Dialog = 0; // index in Dialogs
    std::uint32_t Control = 0;
};
struct MenuItemPlace {
    std::uint32_t Menu = 0; // index in Menus
    std::uint32_t Item = 0;
};
// Every control with that id, in every dialog; every item (popups of extended menus too).
std::vector<ControlPlace> FindControls(const ResourceSet& set, std::uint32_t id);
std::vector<MenuItemPlace> FindMenuItems(const ResourceSet& set, std::uint32_t id);

} // namespace zorbix
