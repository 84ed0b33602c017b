#include <algorithm>
#include <numeric>
#include <vector>

#include "analysis/pe_reader.h"
#include "listing/code_address.h"
#include "listing/listing_header.h"

namespace zorbix {

namespace {

// m counts from 0 but prints from 1. Both module lists go through here, so a module has the same
// number in each.
void WriteImportModuleLine(const ImageTables& image, ListingStore& st, std::uint32_t m) {
    WriteLineF(st, "   Import Module %03u: %s", m + 1, image.ImportTable[m].Name.c_str());
}

} // namespace

void WritePeHeader(const ImageTables& image, const std::string& title, ListingStore& st) {
    WriteLineF(st, "Disassembly of File: %s", title.c_str());
    WriteLineF(st, "Code Offset = %08X, Code Size = %08X", image.CodeFileOffset, image.CodeSize);
    WriteLineF(st, "Data Offset = %08X, Data Size = %08X", image.DataFileOffset, image.DataSize);
    WriteBlankLine(st);
    WriteLineF(st, "Number of Objects = %04d (decimal)", image.ObjectCount);
    WriteBlankLine(st);
    for (std::uint32_t i = 0; i < image.ObjectCount && i < MaxObjects; ++i) {
        const ObjectEntry& o = image.ObjectTable[i];
        WriteLineF(st, "   Object%02u: %-8s Flags: 0x%08X", i + 1, o.Name.c_str(), o.Flags);
    }
    WriteBlankLine(st);
    const std::uint32_t modules = std::min<std::uint32_t>(image.ImportModuleCount, MaxImportModules);
    WriteLineF(st, "Number of Imported Modules = %4lu (decimal)", static_cast<unsigned long>(image.ImportModuleCount));
    WriteBlankLine(st);
    for (std::uint32_t m = 0; m < modules; ++m)
        WriteImportModuleLine(image, st, m);
    WriteBlankLine(st);
    WriteLine(st, "+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++");
    WriteBlankLine(st);
    for (std::uint32_t m = 0; m < modules; ++m) {
        const ImportModule& module = image.ImportTable[m];
        WriteImportModuleLine(image, st, m);
        WriteBlankLine(st);
        for (std::uint32_t f = 0; f < module.FunctionCount && f < module.Functions.size(); ++f) {
            const ImportedFunction& fn = module.Functions[f];
            const std::uint64_t bound = (std::uint64_t{fn.BoundValueHigh} << 32) | fn.BoundValue;
            WriteLineF(st, " Addr:%s hint(%04X) Name: %s", AddressText(FlatAddress(st.Kind, bound)).c_str(), fn.Hint,
                       fn.Name.c_str());
        }
        WriteBlankLine(st);
    }
    WriteLine(st, "+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++");
    const std::uint32_t exports =
        std::min<std::uint32_t>(image.ExportCount, static_cast<std::uint32_t>(image.ExportOrdinals.size()));
    WriteLineF(st, "Number of Exported Functions = %04lu (decimal)", static_cast<unsigned long>(image.ExportCount));
    WriteBlankLine(st);
    WriteBlankLine(st);

    // Ascending ordinal order; slots of one ordinal keep their slot order.
    std::vector<std::uint32_t> order(exports);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return image.ExportOrdinals[a] < image.ExportOrdinals[b];
    });
    for (std::uint32_t i : order)
        WriteLineF(st, " Addr:%s Ord:%4d (%04Xh) Name: %s",
                   AddressText(FlatAddress(st.Kind, image.ImageBase64 + image.ExportAddresses[i])).c_str(),
                   image.ExportOrdinals[i], image.ExportOrdinals[i], image.ExportNames[i].c_str());
}

} // namespace zorbix
