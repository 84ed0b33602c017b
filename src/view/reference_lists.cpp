/*
 * Builds the sorted entries of the import, export and string lists, and searches the listing for
 * the entry a double-click chose. ListEntries and ListWindowFor supply what a window shows;
 * ChooseListEntry then stores the search text and raises SearchPending, and ReferenceSearch reads
 * that stored choice. The two meet in the ReferenceList kept in NavigationState, so the choice
 * must be made before the search runs. An export's entry also carries its table index, from which
 * its address line is found.
 */
#include "view/reference_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "listing/code_address.h"
#include "listing/listing_reader.h"
#include "view/line_search.h"

namespace zorbix {

namespace {

struct ListTexts {
    const char* Caption;
    const char* HelpText;
    const char* Progress;
    const char* NotFound;
    const char* Title;
    std::uint32_t Mark;
};

// By ListWindow. The string list's message keeps the export list's title.
constexpr ListTexts Texts[] = {
    {"Orlenix Alphabetical List of Imported Functions", "To Search Disassembly for Function, Double Click on Text",
     "Import reference search in Progress -- Please Wait.", "Import Reference Not Found.", "Import Search Message",
     ImportRefMark},
    {"Orlenix Alphabetical List of Exported Functions", "To Search Disassembly for Function, Double Click on Text",
     "Export reference search in Progress -- Please Wait.", "Export Reference Not Found.", "Export Search Message",
     ExportMark},
    {"Orlenix List of String Data Items", "To Search Disassembly for String Data, Double Click on Text",
     "Data reference search in Progress -- Please Wait.", "Data Reference Not Found.", "Export Search Message",
     StringRefMark},
    // The code's resource references have no mark of their own yet: every line is searched, for
    // a label only they hold.
    {"Orlenix List of Resources", "To Search Disassembly for Resource, Double Click on Text",
     "Resource reference search in Progress -- Please Wait.", "Resource Reference Not Found.",
     "Resource Search Message", 0},
};

// The enum value is the index, unchecked, so a new ListWindow value needs its row at the same
// place in Texts.
const ListTexts& TextsOf(ListWindow kind) { return Texts[static_cast<int>(kind)]; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Compares without letter case first, then exactly, then by Source, so std::sort gives one fixed
// order and equal texts end up side by side: "ABC", "abc", "abd".
bool AlphabeticalLess(const ListEntry& a, const ListEntry& b) {
    const auto lowerLess = [](char x, char y) {
        // Unsigned, so bytes above 127 sort after ASCII also where char is signed.
        return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
    };
    if (std::lexicographical_compare(a.Text.begin(), a.Text.end(), b.Text.begin(), b.Text.end(), lowerLess))
        return true;
    if (std::lexicographical_compare(b.Text.begin(), b.Text.end(), a.Text.begin(), a.Text.end(), lowerLess))
        return false;
    return a.Text != b.Text ? a.Text < b.Text : a.Source < b.Source;
}

// Builds the text an export is searched by, such as "Exported fn(): Open - Ord:0005h" for ordinal
// 5. The index is not checked here and must be valid for both names and ordinals.
std::string ExportLineText(const ImageTables& image, std::uint32_t index) {
    char ordinal[16];
    std::snprintf(ordinal, sizeof ordinal, "%04Xh", image.ExportOrdinals[index]);
    return "Exported fn(): " + image.ExportNames[index] + " - Ord:" + ordinal;
}

// Where the search for an export's line starts: after the address line before the export's own,
// so its export lines, aliases, import blocks and banners are all below it. None when the
// export's address has no line.
std::optional<std::uint32_t> ExportSearchStart(NavigationRecords r, std::uint32_t index) {
    if (index >= r.Image.ExportCount || index >= r.Image.ExportAddresses.size()) return std::nullopt;
    const std::uint32_t address = r.Image.ExportAddresses[index];
    std::optional<AddressHit> hit;
    if (KindOfListing(r.Image) != ListingKind::Seg16) {
        hit = FindAddressLine32(r.Listing, FlatCodeAddress(r.Image, address));
    } else {
        // A 16-bit export packs its segment in the high word: 0x00020150 is segment 2, offset
        // 0x0150.
        const std::uint32_t segment = address >> 16, offset = address & 0xFFFF;
        const std::optional<std::uint32_t> start =
            SegmentLineEstimate(r.Image, r.Walk, r.Listing.LineCount, segment, offset);
        if (!start) return std::nullopt;
        hit = FindAddressLine16(r.Listing, SegmentAddress(segment, offset), *start, false);
    }
    if (!hit) return std::nullopt;
    MarkAddressLine(r.Listing, *hit);
    const ListingKind kind = hit->Address.Kind;
    const std::uint32_t width = AddressFieldWidth(kind);
    const std::uint32_t first = r.Listing.CodeListingLine;
    LineCache lines(r.Listing);
    // Walks up from the line above the hit; lines too short for an address field are passed over
    // unread. With the hit at 120 and the address line before it at 112, the search starts at 113;
    // without such a line it starts at the first code line.
    for (std::uint32_t n = hit->Line; n-- > first;)
        if (r.Listing.LineSizes[n] >= width && LineAddress(kind, lines.Prefix(n, width))) return n + 1;
    return first;
}

} // namespace

std::vector<ListEntry> ListEntries(ListWindow kind, const ImageTables& image, const StringRefTable& strings) {
    std::vector<ListEntry> entries;
    if (kind == ListWindow::Imports) {
        const std::uint32_t modules = std::min<std::uint32_t>(image.ImportModuleCount, MaxImportModules);
        for (std::uint32_t m = 0; m < modules; ++m) {
            const ImportModule& module = image.ImportTable[m];
            const std::size_t count = std::min<std::size_t>(module.FunctionCount, module.Functions.size());
            for (std::size_t f = 0; f < count; ++f)
                entries.push_back({module.Functions[f].Name, 0});
        }
    } else if (kind == ListWindow::Exports) {
        const std::size_t count = std::min<std::size_t>(image.ExportCount, image.ExportNames.size());
        for (std::size_t i = 0; i < count; ++i)
            entries.push_back({image.ExportNames[i], static_cast<std::uint32_t>(i)});
    } else if (kind == ListWindow::Strings) {
        const std::size_t count = std::min<std::size_t>(strings.StringRefCount, strings.StringOffsets.size());
        const std::size_t used = std::min<std::size_t>(strings.StringPoolUsed, strings.StringPool.size());
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = strings.StringOffsets[i];
            // An offset past the used part of the pool is skipped, and below a text without a zero
            // byte ends where the used part does.
            if (at >= used) continue;
            const char* text = strings.StringPool.data() + at;
            entries.push_back({std::string(text, ::strnlen(text, used - at)), 0});
        }
    }
    std::sort(entries.begin(), entries.end(), AlphabeticalLess);
    // std::unique drops only neighbours, so it relies on the sort above. Imports keep their
    // repeats, and exports too, since each has its own Source.
    if (kind == ListWindow::Strings)
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const ListEntry& a, const ListEntry& b) { return a.Text == b.Text; }),
                      entries.end());
    return entries;
}

// Keeps the order of entries, because ChooseListEntry uses a row as an index into that same order.
ListWindowData ListWindowFor(ListWindow kind, const std::vector<ListEntry>& entries) {
    ListWindowData data{.Kind = kind, .Caption = TextsOf(kind).Caption, .HelpText = TextsOf(kind).HelpText};
    data.Entries.reserve(entries.size());
    for (const ListEntry& e : entries)
        data.Entries.push_back(e.Text);
    return data;
}

void ChooseListEntry(ReferenceList& list, ListWindow kind, std::size_t row, const ImageTables& image) {
    if (row >= list.Entries.size()) return;
    const ListEntry& entry = list.Entries[row];
    list.SearchSource = entry.Source;
    // An export is searched by its whole export line, an entry with a Target by that label, and
    // the rest by the text shown.
    list.SearchText = kind == ListWindow::Exports && entry.Source < image.ExportCount
                          ? ExportLineText(image, entry.Source)
                      : entry.Target.empty() ? entry.Text
                                             : entry.Target;
    list.SearchPending = true;
}

void ReferenceSearch(NavigationRecords r, Host& host, ListWindow kind) {
    const ListTexts& texts = TextsOf(kind);
    const ReferenceList& list = r.Navigation.Lists.Of(kind);
    host.WaitCursor(true);
    host.StatusText(texts.Progress);
    // Imports, strings and resources go on from the last place found; an export replaces this with
    // the start worked out from its address.
    std::optional<std::uint32_t> start = r.Navigation.SearchLine;
    if (kind == ListWindow::Exports) start = ExportSearchStart(r, list.SearchSource);
    LineSearch search{.Text = list.SearchText, .MarkMask = texts.Mark, .WholeName = true};
    std::uint32_t found = 0;
    // An export without an address line skips both passes and ends in the not found message.
    if (start) {
        search.Start = *start;
        found = SearchLines(r.Listing, search);
        if (found == 0) { // once more from the start of the code, up to where this pass began
            r.Navigation.SearchLine = search.Start = r.Listing.CodeListingLine;
            search.Stop = *start;
            found = SearchLines(r.Listing, search);
        }
    }
    if (found != 0) {
        BringLineToTop(r, found);
    } else {
        host.Beep();
        host.ListMessage(kind, texts.Title, texts.NotFound);
    }
    host.WaitCursor(false);
    host.Repaint();
}

} // namespace zorbix
