#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string_view>
#include <vector>

#include "analysis/ne_name_table.h"
#include "analysis/ne_reader.h"
#include "demangle/demangle.h"

namespace zorbix {

namespace {

// A name table of the format spans at most 64 KB; an entry that runs past that or past the file
// ends the table.
constexpr std::uint32_t NameTableWindow = static_cast<std::uint32_t>(DetectionBufferSize);

void ReadNameTable(InputData& in, ImageTables& image, std::uint64_t start, std::uint32_t& counter) {
    ReadNeNameTable(ReadNeBytes(in, start, NameTableWindow), 0, [&](std::string_view name, std::uint16_t ordinal) {
        if (image.ExportCount >= MaxExports) return false;
        if (ordinal >= MaxNeEntries) return true; // no entry slot to give it an address
        image.ExportNames[image.ExportCount] = StoredName(name, image.DemangleNames, MaxNameLength);
        image.ExportOrdinals[image.ExportCount] = ordinal;
        ++image.ExportCount;
        image.HasExports = true;
        ++counter;
        return true;
    });
}

std::uint32_t EntryAddress(const ImageTables& image, std::uint16_t o) {
    return (std::uint32_t{image.EntrySegment[o]} << 16) | image.EntryOffset[o];
}

// The named entries get their addresses; the entries past the highest named ordinal follow as
// FUNC001, FUNC002, ... while the table has room. Slot 0 of the entry arrays is the program entry.
void CompleteExports(ImageTables& image) {
    image.EntryOffset[0] = static_cast<std::uint16_t>(image.EntryPointAddress);
    image.EntrySegment[0] = static_cast<std::uint16_t>(image.EntryPointAddress >> 16);
    image.HighestExportOrdinal = 0;
    for (std::uint32_t k = 0; k < image.ExportCount; ++k) {
        image.ExportAddresses[k] = EntryAddress(image, image.ExportOrdinals[k]);
        image.HighestExportOrdinal = std::max(image.HighestExportOrdinal, image.ExportOrdinals[k]);
    }
    int n = 1;
    // EntryCount never passes the entry slots (the entry table reader stops there).
    for (auto o = static_cast<std::uint16_t>(image.HighestExportOrdinal + 1);
         o < image.EntryCount && image.ExportCount < MaxExports; ++o) {
        char name[16];
        std::snprintf(name, sizeof name, "FUNC%03d", n++);
        image.ExportNames[image.ExportCount] = name;
        image.ExportAddresses[image.ExportCount] = EntryAddress(image, o);
        image.ExportOrdinals[image.ExportCount] = o;
        image.HighestExportOrdinal = o;
        ++image.ExportCount;
    }
}

} // namespace

void ReadNeNames(InputData& in, ImageTables& image) {
    image.HasExports = false;
    image.ExportCount = image.ResidentNameCount = image.NonresidentNameCount = 0;
    const ByteReader header = NeHeaderReader(image);
    // An offset of 0 would point at the NE or MZ header itself: the file has no such table.
    if (const std::uint16_t resident = header.U16Or(NeResidentNamesField); resident != 0)
        ReadNameTable(in, image, image.NewHeaderOffset + std::uint64_t{resident}, image.ResidentNameCount);
    if (const std::uint32_t nonresident = header.U32Or(NeNonresidentNamesField); nonresident != 0)
        ReadNameTable(in, image, nonresident, image.NonresidentNameCount);
    CompleteExports(image);
}

} // namespace zorbix
