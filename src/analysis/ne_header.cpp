/*
 * Prints the opening part of an NE listing: the title, the segments, the imported modules, then
 * the entry points with and without names. The data comes from tables already present in
 * DisassemblyState, but printing also changes that state: segment counters, slot 0 of the entry
 * arrays, HighestExportOrdinal and the export table. The order in WriteNeHeader matters, because
 * WriteInternalFunctions starts from the HighestExportOrdinal that WriteNamedEntries has just set
 * and appends its entries behind the existing ones.
 */
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "analysis/ne_reader.h"
#include "listing/listing_store.h"

namespace zorbix {

namespace {

void WriteSegmentInfo(DisassemblyState& s) {
    WriteLine(s, "+++++++++++++++++++ SEGMENT INFO ++++++++++++++++++++++++");
    WriteLineF(s, "Number of Code/Data Segments = %02d", s.ObjectCount);
    WriteBlankLine(s);
    s.NeDataSegmentCount = s.NeCodeSegmentCount = s.NeLastCodeSegment = 0;
    for (std::uint32_t i = 0; i < s.ObjectCount; ++i) {
        const NeSegmentRecord& seg = s.SegmentTable[i];
        const char* kind;
        if (seg.Flags & NeDataSegmentFlag) {
            kind = seg.Flags & NeMovableSegmentFlag ? "DATA, MOVEABLE" : "DATA, FIXED";
            ++s.NeDataSegmentCount;
        } else {
            kind = seg.Flags & NeMovableSegmentFlag ? "CODE, MOVEABLE" : "CODE, FIXED";
            ++s.NeCodeSegmentCount;
            // Segment numbers count from 1, which leaves 0 to mean that no code segment was found.
            s.NeLastCodeSegment = i + 1;
        }
        WriteLineF(s, "    %-8s File Offset: %08X  Size:%04X  Flags:0x%04X -> %s",
                   s.ObjectTable[i].Name.c_str(), s.ObjectTable[i].RawOffset, seg.Length, seg.Flags,
                   kind);
    }
}

void WriteImportedModules(DisassemblyState& s) {
    WriteLine(s, "+++++++++++++++++++ IMPORTED FUNCTIONS ++++++++++++++++++");
    WriteLineF(s, "Number of Imported Modules = %4lu (decimal)",
               static_cast<unsigned long>(s.ImportModuleCount));
    WriteBlankLine(s);
    for (std::uint32_t m = 0; m < s.ImportModuleCount; ++m)
        WriteLineF(s, "   Import Module %03d: %s", static_cast<int>(m + 1),
                   s.ImportTable[m].Name.c_str());
}

// Packs the segment into the high word and the offset into the low word: segment 3 with offset
// 0x0120 gives 0x00030120.
std::uint32_t EntryAddress(const DisassemblyState& s, std::uint16_t o) {
    return (std::uint32_t{s.EntrySegment[o]} << 16) | s.EntryOffset[o];
}

// The segment is printed in decimal but the offset in hex, so segment 12 with offset 0x1A shows as
// 0012.001A.
void WriteEntryLine(DisassemblyState& s, std::uint16_t o, const std::string& name) {
    WriteLineF(s, " Addr:%04lu.%04X Ord:%04dd Type:%02Xh Name: %s %s",
               static_cast<unsigned long>(s.EntrySegment[o]), s.EntryOffset[o], o, s.EntryType[o],
               name.c_str(), (s.EntryFlags[o] & 1) ? "{Exported}" : "");
}

// The named entries in ordinal order, names of one ordinal in table order.
void WriteNamedEntries(DisassemblyState& s) {
    std::vector<std::uint32_t> slots(s.ExportCount);
    std::iota(slots.begin(), slots.end(), 0u);
    // Only slot numbers are sorted. Names, ordinals and addresses share one index across their
    // arrays, so the arrays themselves must keep their order.
    std::stable_sort(slots.begin(), slots.end(), [&](std::uint32_t a, std::uint32_t b) {
        return s.ExportOrdinals[a] < s.ExportOrdinals[b];
    });
    // After the sort the last slot holds the highest ordinal. Without any exports the value is 0,
    // and the internal functions then begin at ordinal 1.
    s.HighestExportOrdinal = slots.empty() ? 0 : s.ExportOrdinals[slots.back()];
    // Slot 0 must hold the program entry before the loop runs, since an export with ordinal 0
    // takes its address from there.
    s.EntryOffset[0] = static_cast<std::uint16_t>(s.EntryPointAddress);
    s.EntrySegment[0] = static_cast<std::uint16_t>(s.EntryPointAddress >> 16);
    for (std::uint32_t k : slots) {
        const std::uint16_t o = s.ExportOrdinals[k];
        WriteEntryLine(s, o, s.ExportNames[k]);
        s.ExportAddresses[k] = EntryAddress(s, o);
    }
}

// The entries past the highest named ordinal, as FUNC001, FUNC002, ..., while the export
// table has room.
void WriteInternalFunctions(DisassemblyState& s) {
    // EntryCount is one past the last ordinal. With a highest named ordinal of 5 and an EntryCount
    // of 8, ordinals 6 and 7 become FUNC001 and FUNC002; with a highest of 7 even the heading is
    // left out.
    if (s.HighestExportOrdinal + 1u >= s.EntryCount) return;
    WriteLine(s, "++++++ INTERNAL FUNCTIONS ++++++++++++++++++");
    WriteBlankLine(s);
    int n = 1;
    // EntryCount never passes the entry slots (the entry table reader stops there).
    for (auto o = static_cast<std::uint16_t>(s.HighestExportOrdinal + 1);
         o < s.EntryCount && s.ExportCount < MaxExports; ++o) {
        char name[16];
        std::snprintf(name, sizeof name, "FUNC%03d", n++);
        WriteEntryLine(s, o, name);
        s.ExportNames[s.ExportCount] = name;
        s.ExportAddresses[s.ExportCount] = EntryAddress(s, o);
        s.ExportOrdinals[s.ExportCount] = o;
        s.HighestExportOrdinal = o;
        ++s.ExportCount;
    }
}

} // namespace

void WriteNeHeader(DisassemblyState& s) {
    WriteLineF(s, "Disassembly of File: %s", s.InputTitle.c_str());
    WriteBlankLine(s);
    WriteBlankLine(s);
    WriteSegmentInfo(s);
    WriteBlankLine(s);
    WriteBlankLine(s);
    WriteImportedModules(s);
    WriteBlankLine(s);
    WriteLine(s, "+++++++++++++++++++ ENTRY TABLE FUNCTIONS ++++++++++++++++++");
    WriteLineF(s, "Number of Entry Table Functions = %04lu (decimal)",
               static_cast<unsigned long>(s.ExportCount));
    WriteBlankLine(s);
    WriteBlankLine(s);
    WriteNamedEntries(s);
    WriteBlankLine(s);
    WriteBlankLine(s);
    WriteInternalFunctions(s);
}

} // namespace zorbix
