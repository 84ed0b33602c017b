#pragma once
// The resources section of the listing header: how many resources of each type, each resource's
// place in the file, then what the decoded ones hold (strings, dialogs and their controls, menus,
// accelerators, the version's pairs, the manifest's first lines).
#include <string>
#include <string_view>

#include "analysis/resources.h"
#include "listing/listing_store.h"

namespace zorbix {

// Writes nothing for a program without resources.
void WriteResourceHeader(const ResourceSet& set, ListingStore& st);

// A resource's text as the listing shows it: printable ASCII as it is, any other UTF-16 unit as
// \uXXXX.
std::string ResourceListingText(std::u16string_view text);

// A resource's name or number as the listing shows it: a number in decimal, a name in quotes.
std::string ResourceIdText(const ResourceId& id);
// A control's class: the predefined class's name, "Class N" for another atom, or the name given.
std::string ResourceClassText(const ResourceId& cls);

// True when the set's strings are in more than one language: each string then names its own.
bool StringsOfSeveralLanguages(const ResourceSet& set);
// "String N", with its language, "String N (0409)", where several languages share the set.
std::string StringResourceLabel(const StringResource& s, bool languages);

// An accelerator's key as keyboards label it, with its modifiers: "Ctrl+Shift+S", "Alt+\"v\"", "^C".
std::string AcceleratorKeyText(const Accelerator& a);

// Texts longer than this many UTF-16 units are shown cut, with a line that says how much is left.
inline constexpr std::size_t MaxResourceTextShown = 2048;
// Lines of the manifest shown.
inline constexpr std::size_t ManifestLinesShown = 8;

} // namespace zorbix
