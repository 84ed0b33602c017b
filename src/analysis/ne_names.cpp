#include <string_view>

#include "analysis/ne_reader.h"
#include "demangle/demangle.h"

namespace zorbix {

namespace {

// A name table of the format spans at most 64 KB; an entry that runs past that or past the file
// ends the table.
constexpr std::uint32_t NameTableWindow = static_cast<std::uint32_t>(DetectionBufferSize);

void ReadNameTable(DisassemblyState& s, std::uint64_t start, std::uint32_t& counter) {
    ByteReader r = ReadNeBytes(s, start, NameTableWindow);
    std::uint64_t at = 0;
    std::uint8_t length;
    std::uint16_t ordinal;
    while (s.ExportCount < MaxExports && r.U8(at, length) && length != 0 &&
           r.U16(at + 1 + length, ordinal)) {
        const std::string_view name(reinterpret_cast<const char*>(r.Data + at + 1), length);
        at += 3u + length;
        if (ordinal >= MaxNeEntries) continue; // no entry slot to give it an address
        s.ExportNames[s.ExportCount] = StoredName(name, s.DemangleNames, MaxNameLength);
        s.ExportOrdinals[s.ExportCount] = ordinal;
        ++s.ExportCount;
        s.HasExports = true;
        ++counter;
    }
}

} // namespace

bool ReadNeNames(DisassemblyState& s) {
    s.HasExports = false;
    s.ExportCount = s.ResidentNameCount = s.NonresidentNameCount = 0;
    const ByteReader header = NeHeaderReader(s);
    // An offset of 0 would point at the NE or MZ header itself: the file has no such table.
    if (const std::uint16_t resident = header.U16Or(NeResidentNamesField); resident != 0)
        ReadNameTable(s, s.NewHeaderOffset + std::uint64_t{resident}, s.ResidentNameCount);
    if (const std::uint32_t nonresident = header.U32Or(NeNonresidentNamesField); nonresident != 0)
        ReadNameTable(s, nonresident, s.NonresidentNameCount);
    return true;
}

} // namespace zorbix
