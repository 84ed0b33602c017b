/*
 * Turns a constant id given to a resource or control function into an annotation: a label for the
 * use, then the text and dialog names that the resource set holds for it. DescribeResourceRef
 * builds the note first and gives none when the lookup for that use fails. Both forms of
 * ResourceRefLabel end in one table, so a number and a quoted name get the same wording.
 */
#include "listing/resource_refs.h"

#include <algorithm>

#include "listing/resource_header.h"

namespace zorbix {

namespace {

constexpr std::uint16_t UsEnglish = 0x0409;

} // namespace

std::string ResourceRefLabel(ResourceUse use, std::string_view id) {
    // By ResourceUse.
    static constexpr const char* Labels[] = {
        "* Possible String Resource ", "* Possible Dialog Resource ",       "* Possible Control ",
        "* Possible Menu Resource ",   "* Possible Accelerators Resource ", "* Possible Icon Resource ",
        "* Possible Cursor Resource ", "* Possible Bitmap Resource ",
    };
    // The use's numeric value is the index, so Labels must keep the order of ResourceUse; a use
    // added there needs its label at the same place.
    return Labels[static_cast<int>(use)] + std::string(id);
}

std::string ResourceRefLabel(ResourceUse use, std::uint32_t id) { return ResourceRefLabel(use, std::to_string(id)); }

std::optional<ResourceRefNote> DescribeResourceRef(const ResourceSet& set, ResourceUse use, std::uint32_t id) {
    ResourceRefNote note{ResourceRefLabel(use, id), std::nullopt, {}};
    const auto has = [&](std::uint16_t type) { return id <= 0xFFFF && FindEntry(set, type, id) != nullptr; };
    switch (use) {
    case ResourceUse::String: {
        // The range is tested before the cast: 0x10065 would otherwise be cut to 0x0065 and get
        // the text of string 101. The loop below stops at the first other id, so it needs the
        // strings of one id side by side.
        const StringResource* s = id <= 0xFFFF ? FindString(set, static_cast<std::uint16_t>(id)) : nullptr;
        if (!s) return std::nullopt;
        // The U.S. English text where the file has one, as a system of no other language shows.
        for (const StringResource* t = s; t < set.Strings.data() + set.Strings.size() && t->Id == id; ++t)
            if (t->Language == UsEnglish) s = t;
        note.Text = s->Text;
        return note;
    }
    case ResourceUse::Dialog: {
        const auto* d = id <= 0xFFFF ? FindDialogTemplate(set, static_cast<std::uint16_t>(id)) : nullptr;
        if (!d) return std::nullopt;
        note.Text = d->Value.Caption;
        return note;
    }
    case ResourceUse::Control: {
        std::vector<ControlPlace> places = FindControls(set, id);
        std::erase_if(places, [&](const ControlPlace& p) {
            return IsUnusedControlId(set.Dialogs[p.Dialog].Value, set.Dialogs[p.Dialog].Value.Controls[p.Control]);
        });
        if (places.empty()) return std::nullopt;
        const DialogControl& first = set.Dialogs[places[0].Dialog].Value.Controls[places[0].Control];
        // A control's text can also be a resource number; the note then has no text.
        if (first.Text.HasName) note.Text = first.Text.Name;
        std::vector<std::string> dialogs;
        for (const ControlPlace& p : places) {
            const std::string name = ResourceIdText(EntryOf(set, set.Dialogs[p.Dialog].Entry).Name);
            // Dialogs are told apart by name, so one that holds the id in several controls is
            // listed once and does not by itself make a Dialogs list.
            if (std::find(dialogs.begin(), dialogs.end(), name) == dialogs.end()) dialogs.push_back(name);
        }
        if (dialogs.size() > 1) {
            note.Dialogs = "Dialogs";
            for (std::size_t i = 0; i < dialogs.size(); ++i)
                note.Dialogs += (i == 0 ? " " : ", ") + dialogs[i];
        }
        return note;
    }
    case ResourceUse::Menu:
        return has(ResourceTypes::Menu) ? std::optional(note) : std::nullopt;
    case ResourceUse::Accelerators:
        return has(ResourceTypes::Accelerators) ? std::optional(note) : std::nullopt;
    case ResourceUse::Icon:
        return has(ResourceTypes::IconGroup) || has(ResourceTypes::Icon) ? std::optional(note) : std::nullopt;
    case ResourceUse::Cursor:
        return has(ResourceTypes::CursorGroup) || has(ResourceTypes::Cursor) ? std::optional(note) : std::nullopt;
    case ResourceUse::Bitmap:
        return has(ResourceTypes::Bitmap) ? std::optional(note) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace zorbix
