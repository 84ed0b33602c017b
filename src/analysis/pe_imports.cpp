#include <string>

#include "analysis/input_file.h"
#include "analysis/pe_reader.h"
#include "analysis/pe_reader_region.h"
#include "demangle/demangle.h"

namespace zorbix {

namespace {

constexpr std::uint32_t DescriptorSize = 20;

struct Descriptor {
    std::uint32_t LookupRva = 0;
    std::uint32_t NameRva = 0;
    std::uint32_t AddressRva = 0;
};

Descriptor ReadDescriptor(const ImageTables& image, const PeRegion& r, std::uint32_t m) {
    const std::uint64_t at = std::uint64_t{m} * DescriptorSize;
    return {r.Data.U32Or(r.Position(image.ImportDirectoryRva, at)),
            r.Data.U32Or(r.Position(image.ImportDirectoryRva, at + 12)),
            r.Data.U32Or(r.Position(image.ImportDirectoryRva, at + 16))};
}

// Lookup and address table entries: 4 bytes with the ordinal flag in bit 31, or in a PE32+
// image 8 bytes with the flag in bit 63 and the hint/name RVA in the low 31 bits.
struct ThunkFormat {
    std::uint32_t Width;
    std::uint64_t OrdinalFlag;
    std::uint64_t RvaMask;
};
constexpr ThunkFormat Thunk32{4, 0x80000000u, 0xFFFFFFFFu};
constexpr ThunkFormat Thunk64{8, 0x8000000000000000u, 0x7FFFFFFFu};

bool ReadThunk(const PeRegion& r, const ThunkFormat& t, std::uint32_t tableRva, std::uint32_t i, std::uint64_t& entry) {
    const std::uint64_t at = r.Position(tableRva, std::uint64_t{t.Width} * i);
    if (t.Width == 8) return r.Data.U64(at, entry);
    std::uint32_t e;
    if (!r.Data.U32(at, e)) return false;
    entry = e;
    return true;
}

// Name and hint of the function that a table entry refers to. An entry with the ordinal flag
// names no hint/name entry, with or without a lookup table.
void NameFunction(const ImageTables& image, const PeRegion& r, const ThunkFormat& t, std::uint64_t entry, bool takeHint,
                  ImportedFunction& f) {
    if (entry & t.OrdinalFlag) {
        f.Hint = static_cast<std::uint16_t>(entry);
        f.Name = "n/a";
        return;
    }
    const std::uint32_t hintName = static_cast<std::uint32_t>(entry & t.RvaMask);
    std::string name;
    r.Data.Text(r.Position(hintName, 2), MaxNameLength, name);
    f.Name = StoredName(name, image.DemangleNames, MaxNameLength);
    if (takeHint) f.Hint = r.Data.U16Or(r.Position(hintName));
}

// The functions of one module, from its lookup table or, without one, from its address table.
// A table that runs past the data read ends there.
void ReadFunctions(const ImageTables& image, const PeRegion& r, const Descriptor& d, ImportModule& module) {
    const ThunkFormat& t = image.IsPe32Plus ? Thunk64 : Thunk32;
    const bool hasLookup = d.LookupRva != 0;
    const std::uint32_t tableRva = hasLookup ? d.LookupRva : d.AddressRva;
    if (tableRva == 0) return;
    for (std::uint32_t i = 0; module.Functions.size() < MaxModuleFunctions; ++i) {
        std::uint64_t entry;
        if (!ReadThunk(r, t, tableRva, i, entry) || entry == 0) break;
        ImportedFunction f;
        f.SlotAddress = image.ImageBase + d.AddressRva + t.Width * i;
        std::uint64_t bound = 0;
        if (hasLookup && !ReadThunk(r, t, d.AddressRva, i, bound)) bound = 0;
        f.BoundValue = static_cast<std::uint32_t>(bound);
        f.BoundValueHigh = static_cast<std::uint32_t>(bound >> 32);
        NameFunction(image, r, t, entry, hasLookup, f);
        module.Functions.push_back(std::move(f));
    }
}

} // namespace

bool ReadPeImports(InputData& in, ImageTables& image) {
    const std::uint32_t got = ReadInput(in, image.ImportSectionOffset, image.ImportSectionSize);
    if (got < image.ImportSectionSize) return false;
    const PeRegion r{BufferReader(in, got), image.ImportSectionRva};

    std::uint32_t m = 0;
    for (; m < MaxImportModules; ++m) {
        const Descriptor d = ReadDescriptor(image, r, m);
        if (d.NameRva == 0) break;
        if (r.Position(d.NameRva) >= image.RawImageSize) {
            image.ImportModuleCount = 0;
            return true;
        }
        std::string name;
        if (!r.Data.Text(r.Position(d.NameRva), MaxModuleNameLength, name)) break;
        ImportModule& module = image.ImportTable[m];
        module.Name = name;
        module.Functions.clear();
        ReadFunctions(image, r, d, module);
        module.FunctionCount = static_cast<std::uint16_t>(module.Functions.size());
    }
    image.ImportModuleCount = m;
    return true;
}

} // namespace zorbix
