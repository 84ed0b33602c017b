#include <algorithm>
#include <numeric>
#include <vector>

#include "analysis/ne_reader.h"
#include "listing/listing_header.h"

namespace zorbix {

namespace {

void WriteSegmentInfo(const ImageTables& image, ListingStore& st) {
    WriteLine(st, "+++++++++++++++++++ SEGMENT INFO ++++++++++++++++++++++++");
    WriteLineF(st, "Number of Code/Data Segments = %02d", image.ObjectCount);
    WriteBlankLine(st);
    for (std::uint32_t i = 0; i < image.ObjectCount; ++i) {
        const NeSegmentRecord& seg = image.SegmentTable[i];
        const char* kind;
        if (seg.Flags & NeDataSegmentFlag)
            kind = seg.Flags & NeMovableSegmentFlag ? "DATA, MOVEABLE" : "DATA, FIXED";
        else
            kind = seg.Flags & NeMovableSegmentFlag ? "CODE, MOVEABLE" : "CODE, FIXED";
        WriteLineF(st, "    %-8s File Offset: %08X  Size:%04X  Flags:0x%04X -> %s", image.ObjectTable[i].Name.c_str(),
                   image.ObjectTable[i].RawOffset, seg.Length, seg.Flags, kind);
    }
}

void WriteImportedModules(const ImageTables& image, ListingStore& st) {
    WriteLine(st, "+++++++++++++++++++ IMPORTED FUNCTIONS ++++++++++++++++++");
    WriteLineF(st, "Number of Imported Modules = %4lu (decimal)", static_cast<unsigned long>(image.ImportModuleCount));
    WriteBlankLine(st);
    for (std::uint32_t m = 0; m < image.ImportModuleCount; ++m)
        WriteLineF(st, "   Import Module %03d: %s", static_cast<int>(m + 1), image.ImportTable[m].Name.c_str());
}

// o is the ordinal and also the index into the Entry arrays. Segment 1, offset 2Ah, ordinal 5
// prints as Addr:0001.002A Ord:0005d; bit 0 of the flags adds {Exported}.
void WriteEntryLine(const ImageTables& image, ListingStore& st, std::uint16_t o, const std::string& name) {
    WriteLineF(st, " Addr:%04lu.%04X Ord:%04dd Type:%02Xh Name: %s %s",
               static_cast<unsigned long>(image.EntrySegment[o]), image.EntryOffset[o], o, image.EntryType[o],
               name.c_str(), (image.EntryFlags[o] & 1) ? "{Exported}" : "");
}

// The export slots that the name tables filled; the internal functions follow them.
std::uint32_t NamedEntryCount(const ImageTables& image) {
    // The cap keeps slot numbers below ExportCount: 3 resident and 4 nonresident names with an
    // ExportCount of 5 give 5.
    return std::min(image.ResidentNameCount + image.NonresidentNameCount, image.ExportCount);
}

// The named entries in ordinal order, names of one ordinal in table order. Gives the highest
// named ordinal.
std::uint16_t WriteNamedEntries(const ImageTables& image, ListingStore& st) {
    std::vector<std::uint32_t> slots(NamedEntryCount(image));
    std::iota(slots.begin(), slots.end(), 0u);
    std::stable_sort(slots.begin(), slots.end(), [&](std::uint32_t a, std::uint32_t b) {
        return image.ExportOrdinals[a] < image.ExportOrdinals[b];
    });
    for (std::uint32_t k : slots)
        WriteEntryLine(image, st, image.ExportOrdinals[k], image.ExportNames[k]);
    return slots.empty() ? 0 : image.ExportOrdinals[slots.back()];
}

// The entries past the highest named ordinal, FUNC001, FUNC002, ..., as far as the export table
// took them.
void WriteInternalFunctions(const ImageTables& image, ListingStore& st, std::uint16_t highestNamed) {
    // With an EntryCount of 6, a highest named ordinal of 5 leaves nothing to list, and the
    // heading is skipped too.
    if (highestNamed + 1u >= image.EntryCount) return;
    WriteLine(st, "++++++ INTERNAL FUNCTIONS ++++++++++++++++++");
    WriteBlankLine(st);
    for (std::uint32_t k = NamedEntryCount(image); k < image.ExportCount; ++k)
        WriteEntryLine(image, st, image.ExportOrdinals[k], image.ExportNames[k]);
}

} // namespace

void WriteNeHeader(const ImageTables& image, const std::string& title, ListingStore& st) {
    WriteLineF(st, "Disassembly of File: %s", title.c_str());
    WriteBlankLine(st);
    WriteBlankLine(st);
    WriteSegmentInfo(image, st);
    WriteBlankLine(st);
    WriteBlankLine(st);
    WriteImportedModules(image, st);
    WriteBlankLine(st);
    WriteLine(st, "+++++++++++++++++++ ENTRY TABLE FUNCTIONS ++++++++++++++++++");
    // This total covers the named entries only; the internal functions further down are not
    // counted in it.
    WriteLineF(st, "Number of Entry Table Functions = %04lu (decimal)",
               static_cast<unsigned long>(NamedEntryCount(image)));
    WriteBlankLine(st);
    WriteBlankLine(st);
    const std::uint16_t highestNamed = WriteNamedEntries(image, st);
    WriteBlankLine(st);
    WriteBlankLine(st);
    WriteInternalFunctions(image, st, highestNamed);
}

} // namespace zorbix
