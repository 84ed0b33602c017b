/*
 * Turns a decoded ResourceSet into the resource section of a listing, as lines of printable ASCII
 * where resource text is concerned. WriteResourceHeader drives it: totals and warnings come first,
 * then a tally by type, the entry list, the strings, and the dialogs, menus, accelerators,
 * versions and manifests. Those writers only read the set and append to the ListingStore, so their
 * call order is the order of the output. Text taken from a resource passes through
 * ResourceListingText, mostly by way of WriteTextLine, which also limits its length. The functions
 * outside the unnamed namespaces build the labels and texts that the writers share.
 */
#include "listing/resource_header.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "listing/string_refs.h"

namespace zorbix {

namespace {

constexpr std::size_t MaxNameShown = 64; // names of resources, types and classes in a line
constexpr std::size_t MaxIndent = 50;    // the continuation lines' indent that the wrap allows

// A numbered type without a known name still gets a distinct text, such as "Type 99", so
// WriteCounts and WriteEntries never show a blank type.
std::string TypeText(const ResourceId& type) {
    if (!type.HasName) {
        const std::string_view name = ResourceTypeName(type.Number);
        return name.empty() ? "Type " + std::to_string(type.Number) : std::string(name);
    }
    return ResourceIdText(type);
}

// A label and a text: "label ->"text"", wrapped as string references are, with a line for what
// is cut from a very long text.
void WriteTextLine(ListingStore& st, std::string_view label, std::u16string_view text) {
    std::string note;
    const std::string prefix = std::string(label) + " ->";
    // The cut is made in UTF-16 units before escaping, so the quoted text can come out longer than
    // MaxResourceTextShown.
    const std::string quoted = "\"" + ResourceListingText(text.substr(0, MaxResourceTextShown));
    // The prefix ends in " ->", so it has at least three characters and the subtraction cannot
    // wrap below zero. For the label "   String 5" the prefix is 14 long and continuation lines
    // are indented by 12, under the arrow; long labels stop at MaxIndent.
    WriteWrappedText(st, note, prefix, quoted, std::min(prefix.size() - 2, MaxIndent), false);
    if (text.size() > MaxResourceTextShown)
        WriteLineF(st, "%*s(%zu more characters)", static_cast<int>(prefix.size()), "",
                   text.size() - MaxResourceTextShown);
}

void WriteCutShort(ListingStore& st, bool whole) {
    if (!whole) WriteLine(st, "   (the data ends before the resource does)");
}

const char* DamageText(ResourceDamage damage) {
    switch (damage) {
    case ResourceDamage::Loop:
        return "a directory lies within itself";
    case ResourceDamage::TooDeep:
        return "directories nest deeper than three levels";
    case ResourceDamage::Misplaced:
        return "a data entry stands where a directory belongs";
    case ResourceDamage::Outside:
        return "an entry points outside the resources";
    case ResourceDamage::CountTooLarge:
        return "a directory counts more entries than its bytes hold";
    case ResourceDamage::TooMany:
        return "more entries than can be read";
    case ResourceDamage::None:
        break;
    }
    return "";
}

void WriteCounts(const ResourceSet& set, ListingStore& st) {
    // Numbered types in ascending order, then named ones in the order they came.
    std::map<std::uint16_t, std::uint32_t> numbered;
    // The pointers refer to ids inside set.Tree.Entries, which stays unchanged while this runs; no
    // names are copied.
    std::vector<std::pair<const ResourceId*, std::uint32_t>> named;
    for (const ResourceEntry& e : set.Tree.Entries) {
        if (!e.Type.HasName) {
            ++numbered[e.Type.Number];
            continue;
        }
        // A linear search keeps the order of first appearance, which a sorted map would lose.
        auto it = std::find_if(named.begin(), named.end(), [&](const auto& n) { return *n.first == e.Type; });
        if (it == named.end())
            named.push_back({&e.Type, 1});
        else
            ++it->second;
    }
    for (const auto& [type, count] : numbered)
        WriteLineF(st, "   %-24s %4u", TypeText(NumberedId(type)).c_str(), count);
    for (const auto& [type, count] : named)
        WriteLineF(st, "   %-24s %4u", TypeText(*type).c_str(), count);
}

void WriteEntries(const ResourceSet& set, ListingStore& st) {
    for (const ResourceEntry& e : set.Tree.Entries) {
        std::string line = "   " + TypeText(e.Type) + " " + ResourceIdText(e.Name);
        // One buffer serves both parts of the line, so the language must be appended to the line
        // before the offset and size overwrite it.
        char place[96];
        if (set.Format == ResourceFormat::Pe) {
            std::snprintf(place, sizeof place, ", Language %04X", e.Language);
            line += place;
        }
        // The file offset is printed only when the entry's data lies in the file; otherwise the
        // size stands alone with a note.
        if (e.InFile)
            std::snprintf(place, sizeof place, ", File Offset %08llX, Size %08X",
                          static_cast<unsigned long long>(e.FileOffset), e.Size);
        else
            std::snprintf(place, sizeof place, ", Size %08X, not in the file", e.Size);
        WriteLine(st, line + place);
    }
}

void WriteStrings(const ResourceSet& set, ListingStore& st) {
    if (set.Strings.empty()) return;
    // Decided once for the whole table, so the labels either all carry a language or none does.
    const bool languages = StringsOfSeveralLanguages(set);
    WriteBlankLine(st);
    WriteLine(st, "String Table");
    for (const StringResource& s : set.Strings)
        WriteTextLine(st, "   " + StringResourceLabel(s, languages), s.Text);
}

void WriteDialog(const ResourceSet& set, const Decoded<DialogTemplate>& d, ListingStore& st) {
    const DialogTemplate& t = d.Value;
    WriteBlankLine(st);
    WriteTextLine(st, "Dialog " + ResourceIdText(EntryOf(set, d.Entry).Name), t.Caption);
    // Stays empty for a dialog without a font, so the %s below adds nothing.
    std::string font;
    if (t.HasFont)
        font = ", Font " + std::to_string(t.PointSize) + " \"" +
               ResourceListingText(std::u16string_view(t.FontName).substr(0, MaxNameShown)) + "\"";
    WriteLineF(st, "   Position %d, %d, Size %d x %d%s%s", t.X, t.Y, t.Width, t.Height, font.c_str(),
               t.Extended ? ", Extended" : "");
    for (const DialogControl& c : t.Controls) {
        // An id that counts as unused is shown as -1 instead of its stored unsigned value.
        const std::string id = IsUnusedControlId(t, c) ? "-1" : std::to_string(c.Id);
        char place[64];
        // Four ints of at most 11 characters and 8 of punctuation make 52, which fits the buffer
        // with its terminator.
        std::snprintf(place, sizeof place, " %d, %d, %d x %d", c.X, c.Y, c.Width, c.Height);
        const std::string label = "   Control " + id + " " + ResourceClassText(c.Class) + place;
        // A control's text is either a string or the number of a resource; the number is printed
        // without quotes to keep the two apart.
        if (c.Text.HasName)
            WriteTextLine(st, label, c.Text.Name);
        else
            WriteLineF(st, "%s, Resource %u", label.c_str(), c.Text.Number);
    }
    WriteCutShort(st, d.Whole);
}

void WriteMenu(const ResourceSet& set, const Decoded<MenuTemplate>& m, ListingStore& st) {
    WriteBlankLine(st);
    WriteLineF(st, "Menu %s%s", ResourceIdText(EntryOf(set, m.Entry).Name).c_str(),
               m.Value.Extended ? ", Extended" : "");
    for (const MenuItem& item : m.Value.Items) {
        // Three spaces per level, starting at one level: depth 0 gives 3 spaces, depth 2 gives 9.
        const std::string indent(3 * (item.Depth + 1u), ' ');
        if (item.Separator) {
            WriteLine(st, indent + "Separator");
        } else if (item.Popup) {
            // Only extended menus show an id for a popup; in the others the word stands alone.
            WriteTextLine(st, indent + (m.Value.Extended ? "Popup " + std::to_string(item.Id) : "Popup"), item.Text);
        } else {
            WriteTextLine(st, indent + "Item " + std::to_string(item.Id), item.Text);
        }
    }
    WriteCutShort(st, m.Whole);
}

// A virtual key's name as keyboards label it; empty for one without.
std::string VirtualKeyName(std::uint16_t key) {
    // The key codes of digits and capital letters equal their ASCII codes, so the code itself is
    // the name.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
    if (key >= 0x70 && key <= 0x87) return "F" + std::to_string(key - 0x6F);
    if (key >= 0x60 && key <= 0x69) return "Num" + std::to_string(key - 0x60);
    static const std::map<std::uint16_t, const char*> names = {
        {0x08, "Backspace"}, {0x09, "Tab"},   {0x0D, "Enter"}, {0x1B, "Esc"},  {0x20, "Space"},
        {0x21, "PgUp"},      {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"}, {0x25, "Left"},
        {0x26, "Up"},        {0x27, "Right"}, {0x28, "Down"},  {0x2D, "Ins"},  {0x2E, "Del"},
        {0x6A, "Num*"},      {0x6B, "Num+"},  {0x6D, "Num-"},  {0x6E, "Num."}, {0x6F, "Num/"},
    };
    auto it = names.find(key);
    if (it != names.end()) return it->second;
    char text[16];
    // A code that no case above names is shown in hex, for example 0x5B as "Key 5Bh".
    std::snprintf(text, sizeof text, "Key %02Xh", key);
    return text;
}

} // namespace

// Modifiers are joined in a fixed order whatever the key is, so Control and Shift with the virtual
// key 0x53 give "Ctrl+Shift+S".
std::string AcceleratorKeyText(const Accelerator& a) {
    using namespace AcceleratorFlags;
    std::string text;
    if (a.Flags & Control) text += "Ctrl+";
    if (a.Flags & Shift) text += "Shift+";
    if (a.Flags & Alt) text += "Alt+";
    if (a.Flags & VirtualKey) return text + VirtualKeyName(a.Key);
    // A character: control characters as ^C, the others in quotes.
    if (a.Key >= 1 && a.Key < 0x20) return text + "^" + static_cast<char>('@' + a.Key);
    return text + "\"" + ResourceListingText(std::u16string(1, static_cast<char16_t>(a.Key))) + "\"";
}

namespace {

void WriteAccelerators(const ResourceSet& set, const Decoded<std::vector<Accelerator>>& a, ListingStore& st) {
    WriteBlankLine(st);
    WriteLineF(st, "Accelerators %s", ResourceIdText(EntryOf(set, a.Entry).Name).c_str());
    for (const Accelerator& key : a.Value)
        WriteLineF(st, "   Command %u: %s", key.Command, AcceleratorKeyText(key).c_str());
    WriteCutShort(st, a.Whole);
}

void WriteVersion(const ResourceSet& set, const Decoded<VersionInfo>& v, ListingStore& st) {
    const VersionInfo& info = v.Value;
    WriteBlankLine(st);
    WriteLineF(st, "Version %s", ResourceIdText(EntryOf(set, v.Entry).Name).c_str());
    // Each 32-bit half holds two parts, the upper 16 bits first: a high half of 0x000A0001 prints
    // as 10.1.
    if (info.HasFixed)
        WriteLineF(st, "   File Version %u.%u.%u.%u, Product Version %u.%u.%u.%u", info.FileVersionHigh >> 16,
                   info.FileVersionHigh & 0xFFFF, info.FileVersionLow >> 16, info.FileVersionLow & 0xFFFF,
                   info.ProductVersionHigh >> 16, info.ProductVersionHigh & 0xFFFF, info.ProductVersionLow >> 16,
                   info.ProductVersionLow & 0xFFFF);
    for (const VersionString& s : info.Strings)
        WriteTextLine(st, "   " + ResourceListingText(std::u16string_view(s.Key).substr(0, MaxNameShown)), s.Value);
    // The low word is printed first: 0x04B00409 gives "0409 04B0".
    for (std::uint32_t t : info.Translations)
        WriteLineF(st, "   Translation %04X %04X", t & 0xFFFF, t >> 16);
    WriteCutShort(st, v.Whole);
}

void WriteManifest(const ResourceSet& set, const Decoded<std::u16string>& m, ListingStore& st) {
    WriteBlankLine(st);
    WriteLineF(st, "Manifest %s", ResourceIdText(EntryOf(set, m.Entry).Name).c_str());
    std::u16string_view text = m.Value;
    // Blank lines count toward the limit too, and keep their number.
    for (std::size_t n = 1; n <= ManifestLinesShown && !text.empty(); ++n) {
        // Without a further newline find returns npos, and min turns that into the rest of the
        // text.
        const std::size_t end = std::min(text.find(u'\n'), text.size());
        std::u16string_view line = text.substr(0, end);
        if (line.ends_with(u'\r')) line.remove_suffix(1);
        WriteTextLine(st, "   Line " + std::to_string(n), line);
        // Skips the newline as well, clamped for a last line that has none. For "a\r\nb" it
        // removes 3 units, then 1, and the loop ends on the empty rest; a closing newline
        // therefore adds no extra line.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

} // namespace

// Class names appear without quotes, unlike the names from ResourceIdText; unknown numbers fall
// back to a form like "Class 7".
std::string ResourceClassText(const ResourceId& cls) {
    if (cls.HasName) return ResourceListingText(std::u16string_view(cls.Name).substr(0, MaxNameShown));
    const std::string_view name = PredefinedClassName(cls.Number);
    return name.empty() ? "Class " + std::to_string(cls.Number) : std::string(name);
}

// The quotes tell a resource named "101" from the one numbered 101.
std::string ResourceIdText(const ResourceId& id) {
    if (!id.HasName) return std::to_string(id.Number);
    return "\"" + ResourceListingText(std::u16string_view(id.Name).substr(0, MaxNameShown)) + "\"";
}

// Comparing with the first string is enough, since any difference in the table shows up against
// it. An empty table gives false, and front() is never reached then.
bool StringsOfSeveralLanguages(const ResourceSet& set) {
    return std::any_of(set.Strings.begin(), set.Strings.end(),
                       [&](const StringResource& s) { return s.Language != set.Strings.front().Language; });
}

std::string StringResourceLabel(const StringResource& s, bool languages) {
    char label[40];
    if (languages)
        std::snprintf(label, sizeof label, "String %u (%04X)", s.Id, s.Language);
    else
        std::snprintf(label, sizeof label, "String %u", s.Id);
    return label;
}

std::string ResourceListingText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c >= 0x20 && c <= 0x7E) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
        out += escape;
    }
    return out;
}

void WriteResourceHeader(const ResourceSet& set, ListingStore& st) {
    // A damaged directory gets its section even when no entry could be read, so that the damage is
    // reported.
    if (set.Tree.Entries.empty() && set.Tree.Damage == ResourceDamage::None) return;
    WriteBlankLine(st);
    WriteBlankLine(st);
    WriteLine(st, "+++++++++++++++++++ RESOURCES +++++++++++++++++++");
    WriteLineF(st, "Number of Resources = %04zu (decimal)", set.Tree.Entries.size());
    if (set.Tree.Damage != ResourceDamage::None)
        WriteLineF(st, "Damaged Resource Directory: %s; the sound entries are listed", DamageText(set.Tree.Damage));
    if (set.CutShort != 0) WriteLineF(st, "Resources Whose Data Ends Early = %04u (decimal)", set.CutShort);
    // The shift turns bytes into units of 1,048,576.
    if (set.DecodeLimitReached)
        WriteLineF(st, "Resource Data Past %zu MB: listed, not decoded", MaxResourceDecodeBytes >> 20);
    WriteBlankLine(st);
    WriteCounts(set, st);
    WriteBlankLine(st);
    WriteEntries(set, st);
    WriteStrings(set, st);
    for (const auto& d : set.Dialogs)
        WriteDialog(set, d, st);
    for (const auto& m : set.Menus)
        WriteMenu(set, m, st);
    for (const auto& a : set.Accelerators)
        WriteAccelerators(set, a, st);
    for (const auto& v : set.Versions)
        WriteVersion(set, v, st);
    for (const auto& m : set.Manifests)
        WriteManifest(set, m, st);
}

} // namespace zorbix
