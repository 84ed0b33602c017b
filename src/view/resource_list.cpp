/*
 * Turns decoded resources into the rows of the Resources list. One helper for each kind of
 * resource appends rows to a shared vector, pairing the text shown with the label to search the
 * code for; ResourceListEntries then sorts them and keeps just the entries. Sorting by type first
 * makes the order of the helper calls irrelevant, but the order in which a helper adds its rows
 * decides between equal keys.
 */
#include "view/resource_list.h"

#include <algorithm>
#include <cstdio>

#include "listing/resource_header.h"
#include "listing/resource_refs.h"

namespace zorbix {

namespace {

// A text in the list is cut here: the list shows what an entry is, the header all of it.
constexpr std::size_t MaxTextShown = 160;

// The order of the types in the list.
enum class Rank : std::uint8_t { String, Dialog, Control, Menu, MenuItem, AcceleratorTable, Accelerator };

// The sort key beside its entry. Type leads the key, so the controls of all dialogs stand together
// after the last dialog, not each under its own.
struct Row {
    Rank Type;
    bool Named; // numbered ids before names
    std::uint32_t Number;
    ListEntry Entry;
};

// Cuts at 160 UTF-16 units, before the conversion: a text of 160 is shown whole, one of 161 loses
// its last unit and gets "...".
std::string Quoted(std::u16string_view text) {
    std::string shown = ResourceListingText(text.substr(0, MaxTextShown));
    if (text.size() > MaxTextShown) shown += "...";
    return "\"" + shown + "\"";
}

void AddStrings(const ResourceSet& set, std::vector<Row>& rows) {
    const bool languages = StringsOfSeveralLanguages(set);
    for (const StringResource& s : set.Strings) {
        // The label is made from the id alone, so the rows of one string in several languages
        // search for the same thing.
        rows.push_back({Rank::String,
                        false,
                        s.Id,
                        {StringResourceLabel(s, languages) + " " + Quoted(s.Text), 0,
                         ResourceRefLabel(ResourceUse::String, s.Id)}});
    }
}

void AddDialogs(const ResourceSet& set, std::vector<Row>& rows) {
    for (const auto& d : set.Dialogs) {
        const ResourceId& name = EntryOf(set, d.Entry).Name;
        const std::string id = ResourceIdText(name);
        rows.push_back(
            {Rank::Dialog,
             name.HasName,
             name.Number,
             {"Dialog " + id + " " + Quoted(d.Value.Caption), 0, ResourceRefLabel(ResourceUse::Dialog, id)}});
        for (const DialogControl& c : d.Value.Controls) {
            if (IsUnusedControlId(d.Value, c)) continue;
            std::string text =
                "Control " + std::to_string(c.Id) + " of Dialog " + id + ": " + ResourceClassText(c.Class);
            // The text may be a number or an empty name; nothing is quoted then.
            if (c.Text.HasName && !c.Text.Name.empty()) text += " " + Quoted(c.Text.Name);
            // The label holds the control's id without its dialog, so equal ids in two dialogs
            // search alike.
            rows.push_back({Rank::Control, false, c.Id, {text, 0, ResourceRefLabel(ResourceUse::Control, c.Id)}});
        }
    }
}

void AddMenus(const ResourceSet& set, std::vector<Row>& rows) {
    for (const auto& m : set.Menus) {
        const ResourceId& name = EntryOf(set, m.Entry).Name;
        const std::string id = ResourceIdText(name);
        const std::string target = ResourceRefLabel(ResourceUse::Menu, id);
        rows.push_back({Rank::Menu, name.HasName, name.Number, {"Menu " + id, 0, target}});
        for (const MenuItem& item : m.Value.Items) {
            if (item.Separator || (item.Popup && !m.Value.Extended)) continue;
            rows.push_back(
                {Rank::MenuItem,
                 false,
                 item.Id,
                 {"Menu Item " + std::to_string(item.Id) + " of Menu " + id + " " + Quoted(item.Text), 0, target}});
        }
    }
}

void AddAccelerators(const ResourceSet& set, std::vector<Row>& rows) {
    for (const auto& a : set.Accelerators) {
        const ResourceId& name = EntryOf(set, a.Entry).Name;
        const std::string id = ResourceIdText(name);
        const std::string target = ResourceRefLabel(ResourceUse::Accelerators, id);
        rows.push_back({Rank::AcceleratorTable, name.HasName, name.Number, {"Accelerators " + id, 0, target}});
        // The sort key is the command id, so two keys for one command in a table stand side by
        // side, in table order.
        for (const Accelerator& key : a.Value)
            rows.push_back({Rank::Accelerator,
                            false,
                            key.Command,
                            {"Accelerator " + std::to_string(key.Command) + " of Accelerators " + id + ": " +
                                 AcceleratorKeyText(key),
                             0, target}});
    }
}

} // namespace

std::vector<ListEntry> ResourceListEntries(const ResourceSet& set) {
    std::vector<Row> rows;
    AddStrings(set, rows);
    AddDialogs(set, rows);
    AddMenus(set, rows);
    AddAccelerators(set, rows);
    // Equal keys keep the order of the file: one id's languages, one control id's dialogs.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.Type != b.Type) return a.Type < b.Type;
        if (a.Named != b.Named) return !a.Named;
        // Names do not compare by Number, so they keep file order after the numbered ids: 5, 100,
        // then "ABOUT".
        return !a.Named && a.Number < b.Number;
    });
    std::vector<ListEntry> entries;
    entries.reserve(rows.size());
    for (Row& r : rows)
        entries.push_back(std::move(r.Entry));
    return entries;
}

} // namespace zorbix
