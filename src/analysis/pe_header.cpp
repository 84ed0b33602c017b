/*
 * Turns the tables of a loaded image into the opening lines of the listing: offsets and sizes,
 * objects, import modules, their functions and the exports. WritePeHeader takes everything from
 * the shared state and writes in printing order, so the tables must be filled before the call. The
 * module and export counts are printed as the image states them, while the loops stop at what the
 * tables can hold. Besides printing, it leaves the highest export ordinal in the state.
 */
#include <algorithm>
#include <numeric>
#include <vector>

#include "analysis/pe_reader.h"
#include "listing/listing_store.h"

namespace zorbix {

namespace {

// The index counts from 0 and the printed number from 1, so m = 0 gives "Import Module 001".
// Summary and details share this line, which keeps their numbers in step.
void WriteImportModuleLine(DisassemblyState& s, std::uint32_t m) {
    WriteLineF(s, "   Import Module %03u: %s", m + 1, s.ImportTable[m].Name.c_str());
}

} // namespace

void WritePeHeader(DisassemblyState& s) {
    WriteLineF(s, "Disassembly of File: %s", s.InputTitle.c_str());
    WriteLineF(s, "Code Offset = %08X, Code Size = %08X", s.CodeFileOffset, s.CodeSize);
    WriteLineF(s, "Data Offset = %08X, Data Size = %08X", s.DataFileOffset, s.DataSize);
    WriteBlankLine(s);
    WriteLineF(s, "Number of Objects = %04d (decimal)", s.ObjectCount);
    WriteBlankLine(s);
    for (std::uint32_t i = 0; i < s.ObjectCount && i < MaxObjects; ++i) {
        const ObjectEntry& o = s.ObjectTable[i];
        WriteLineF(s, "   Object%02u: %-8s Flags: 0x%08X", i + 1, o.Name.c_str(), o.Flags);
    }
    WriteBlankLine(s);
    const std::uint32_t modules = std::min<std::uint32_t>(s.ImportModuleCount, MaxImportModules);
    WriteLineF(s, "Number of Imported Modules = %4lu (decimal)", static_cast<unsigned long>(s.ImportModuleCount));
    WriteBlankLine(s);
    for (std::uint32_t m = 0; m < modules; ++m) WriteImportModuleLine(s, m);
    WriteBlankLine(s);
    WriteLine(s, "+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++");
    WriteBlankLine(s);
    for (std::uint32_t m = 0; m < modules; ++m) {
        const ImportModule& module = s.ImportTable[m];
        WriteImportModuleLine(s, m);
        WriteBlankLine(s);
        for (std::uint32_t f = 0; f < module.FunctionCount && f < module.Functions.size(); ++f) {
            const ImportedFunction& fn = module.Functions[f];
            WriteLineF(s, " Addr:%08X hint(%04X) Name: %s", fn.BoundValue, fn.Hint, fn.Name.c_str());
        }
        WriteBlankLine(s);
    }
    WriteLine(s, "+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++");
    const std::uint32_t exports =
        std::min<std::uint32_t>(s.ExportCount, static_cast<std::uint32_t>(s.ExportOrdinals.size()));
    WriteLineF(s, "Number of Exported Functions = %04lu (decimal)", static_cast<unsigned long>(s.ExportCount));
    WriteBlankLine(s);
    WriteBlankLine(s);

    // Ascending ordinal order; slots of one ordinal keep their slot order.
    std::vector<std::uint32_t> order(exports);
    // Slot indexes are sorted, not the export arrays, so address, ordinal and name of a slot stay
    // together: ordinals 5, 2, 5 give the order 1, 0, 2.
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return s.ExportOrdinals[a] < s.ExportOrdinals[b]; });
    // The last index after sorting has the highest ordinal. With no exports the vector is empty
    // and back() must not be called, hence the 0.
    s.HighestExportOrdinal = exports == 0 ? 0 : s.ExportOrdinals[order.back()];
    for (std::uint32_t i : order)
        WriteLineF(s, " Addr:%08X Ord:%4d (%04Xh) Name: %s", s.ExportAddresses[i], s.ExportOrdinals[i],
                   s.ExportOrdinals[i], s.ExportNames[i].c_str());
}

} // namespace zorbix
