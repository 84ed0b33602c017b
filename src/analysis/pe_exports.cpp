#include <algorithm>
#include <string>
#include <vector>

#include "analysis/input_file.h"
#include "analysis/pe_reader.h"
#include "analysis/pe_reader_region.h"
#include "demangle/demangle.h"

namespace zorbix {

namespace {

// Covers the directory through its last field, the 4 bytes at offset 36.
constexpr std::uint32_t DirectorySize = 40;

struct ExportDirectory {
    std::uint32_t NameRva = 0;
    std::uint16_t OrdinalBase = 0;
    std::uint32_t FunctionCount = 0;
    std::uint32_t NameCount = 0;
    std::uint32_t AddressTableRva = 0;
    std::uint32_t NamePointerRva = 0;
    std::uint32_t NameOrdinalRva = 0;
};

ExportDirectory ReadDirectory(const ByteReader& d) {
    return {d.U32Or(12), d.U16Or(16), d.U32Or(20), d.U32Or(24), d.U32Or(28), d.U32Or(32), d.U32Or(36)};
}

// How many of count entries of width bytes, from rva on, lie in the data read.
std::uint32_t EntriesInData(const PeRegion& r, std::uint32_t rva, std::uint32_t count, std::uint32_t width) {
    const std::uint64_t at = r.Position(rva);
    if (at >= r.Data.Size) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, (r.Data.Size - at) / width));
}

struct NamedExport {
    std::uint32_t NamePointerIndex;
    std::uint16_t FunctionIndex;
};

// The export tables as far as they lie in the data read.
struct ExportTables {
    // Held by reference, so the region must outlive this object.
    const PeRegion& R;
    ExportDirectory D;
    std::uint32_t Functions; // address table entries in the data

    std::uint32_t FunctionRva(std::uint32_t i) const { return R.Data.U32Or(R.Position(D.AddressTableRva, 4ull * i)); }
    std::string NameText(std::uint32_t j) const {
        std::string text;
        R.Data.Text(R.Position(R.Data.U32Or(R.Position(D.NamePointerRva, 4ull * j))), MaxNameLength, text);
        return text;
    }
    // The names whose ordinal entry points into the address table.
    std::vector<NamedExport> Named() const {
        const std::uint32_t names = std::min(EntriesInData(R, D.NamePointerRva, D.NameCount, 4),
                                             EntriesInData(R, D.NameOrdinalRva, D.NameCount, 2));
        std::vector<NamedExport> named;
        for (std::uint32_t j = 0; j < names; ++j) {
            const std::uint16_t k = R.Data.U16Or(R.Position(D.NameOrdinalRva, 2ull * j));
            if (k < Functions) named.push_back({j, k});
        }
        return named;
    }
};

void StoreExport(ImageTables& image, const ExportTables& t, std::string name, std::uint32_t functionIndex) {
    const std::uint32_t slot = image.ExportCount++;
    image.ExportNames[slot] = std::move(name);
    image.ExportOrdinals[slot] = static_cast<std::uint16_t>(t.D.OrdinalBase + functionIndex);
    image.ExportAddresses[slot] = image.ImageBase + t.FunctionRva(functionIndex);
}

// Named exports take their address through the name ordinal table; the unnamed ones are the
// nonzero address table entries that no name refers to. Unnamed slots come first; exports
// past the table's capacity are dropped.
void FillExportTable(ImageTables& image, const ExportTables& t) {
    const std::size_t capacity =
        std::min({MaxExports, image.ExportNames.size(), image.ExportAddresses.size(), image.ExportOrdinals.size()});
    const std::vector<NamedExport> named = t.Named();
    std::vector<bool> referenced(t.Functions, false);
    for (const NamedExport& n : named)
        referenced[n.FunctionIndex] = true;
    image.ExportCount = 0;
    for (std::uint32_t i = 0; i < t.Functions && image.ExportCount < capacity; ++i)
        if (!referenced[i] && t.FunctionRva(i) != 0) StoreExport(image, t, std::string(UnnamedExport), i);
    for (const NamedExport& n : named) {
        if (image.ExportCount >= capacity) break;
        StoreExport(image, t, StoredName(t.NameText(n.NamePointerIndex), image.DemangleNames, MaxNameLength),
                    n.FunctionIndex);
    }
    image.HighestExportOrdinal = 0;
    for (std::uint32_t i = 0; i < image.ExportCount; ++i)
        image.HighestExportOrdinal = std::max(image.HighestExportOrdinal, image.ExportOrdinals[i]);
}

} // namespace

void LocateExportRegion(ImageTables& image) {
    const int edata = FindPeObjectBeforeLast(image, {".edata"});
    if (edata >= 0) {
        const ObjectEntry& o = image.ObjectTable[edata];
        image.ExportRegionSize = o.RawSize;
        image.ExportRegionOffset = o.RawOffset;
        image.ExportRegionRva = o.Rva;
        return;
    }
    int holder = -1;
    // The last object in table order that starts at or before the directory wins. With objects at
    // 0x1000, 0x5000 and 0x9000 and a directory at 0x6200, that is the second.
    for (int i = 0; i < image.ObjectCount; ++i)
        if (image.ObjectTable[i].Rva <= image.ExportDirectoryRva) holder = i;
    image.ExportRegionRva = image.ExportDirectoryRva;
    image.ExportRegionOffset = 0;
    image.ExportRegionSize = 0;
    if (holder < 0) return;
    const ObjectEntry& o = image.ObjectTable[holder];
    // Cannot wrap, because the holder starts at or before the directory. An offset of 0x1200 in
    // 0x3000 raw bytes leaves a region of 0x1E00.
    const std::uint32_t into = image.ExportDirectoryRva - o.Rva;
    // A directory past the object's raw data leaves an empty region, not a wrapped size.
    if (into >= o.RawSize) return;
    image.ExportRegionOffset = o.RawOffset + into;
    image.ExportRegionSize = o.RawSize - into;
}

ReadFailure ReadPeExports(InputData& in, ImageTables& image) {
    if (image.ExportRegionSize == 0) return ReadFailure::ExportsOutside;
    const std::uint32_t got = ReadInput(in, image.ExportRegionOffset, image.ExportRegionSize);
    if (got < image.ExportRegionSize) return ReadFailure::CannotReadInputFile;
    const PeRegion r{BufferReader(in, got), image.ExportRegionRva};
    if (!r.Data.Has(0, DirectorySize)) return ReadFailure::ExportsCutShort;
    const ExportDirectory d = ReadDirectory(r.Data);

    // The directory must name its module, though nothing shows the name.
    std::string moduleName;
    if (d.NameRva == 0 || !r.Data.Text(r.Position(d.NameRva), MaxExportModuleNameLength, moduleName))
        return ReadFailure::NoExportDllName;
    FillExportTable(image, ExportTables{r, d, EntriesInData(r, d.AddressTableRva, d.FunctionCount, 4)});
    return ReadFailure::None;
}

} // namespace zorbix
