#include "analysis/ne_reader.h"

#include <algorithm>

namespace zorbix {

namespace {

constexpr std::uint32_t SegmentRecordSize = 8;
constexpr std::uint32_t MaxModuleNameBytes = 256; // length byte and up to 255 characters
constexpr std::uint8_t UnusedBundle = 0x00;
constexpr std::uint8_t MovableBundle = 0xFF;

std::uint16_t HeaderU16(const DisassemblyState& s, std::size_t field) {
    return NeHeaderReader(s).U16Or(field);
}

// Offsets of the first module names; a reference that lies past the file ends the list.
std::uint32_t ReadModuleReferences(DisassemblyState& s) {
    const std::uint32_t wanted =
        std::min<std::uint32_t>(HeaderU16(s, NeModuleCountField), MaxImportModules);
    ByteReader r = ReadNeBytes(
        s, s.NewHeaderOffset + std::uint64_t{HeaderU16(s, NeModuleTableField)}, 2 * wanted);
    std::uint32_t m = 0;
    while (m < wanted && r.U16(2 * m, s.ModuleNameOffsets[m]))
        ++m;
    return m;
}

void ReadModuleNames(DisassemblyState& s, std::uint32_t count) {
    const std::uint64_t names =
        s.NewHeaderOffset + std::uint64_t{HeaderU16(s, NeImportedNamesField)};
    // A name that lies past the end of the file stays empty.
    for (std::uint32_t m = 0; m < count; ++m)
        ReadNeBytes(s, names + s.ModuleNameOffsets[m], MaxModuleNameBytes)
            .PascalText(0, MaxModuleNameLength, s.ImportTable[m].Name);
    s.ImportModuleCount = count;
}

// The records of at most MaxObjects segments that the file holds; the count kept goes back into
// NeHeader, where every later reader takes it from.
std::uint16_t ReadSegmentRecords(DisassemblyState& s) {
    const std::uint32_t wanted =
        std::min<std::uint32_t>(HeaderU16(s, NeSegmentCountField), MaxObjects);
    ByteReader r =
        ReadNeBytes(s, s.NewHeaderOffset + std::uint64_t{HeaderU16(s, NeSegmentTableField)},
                    wanted * SegmentRecordSize);
    const std::uint16_t count =
        static_cast<std::uint16_t>(std::min<std::uint64_t>(wanted, r.Size / SegmentRecordSize));
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint64_t at = std::uint64_t{i} * SegmentRecordSize;
        s.SegmentTable[i] =
            NeSegmentRecord{r.U16Or(at), r.U16Or(at + 2), r.U16Or(at + 4), r.U16Or(at + 6)};
    }
    s.NeHeader[NeSegmentCountField] = static_cast<std::uint8_t>(count);
    s.NeHeader[NeSegmentCountField + 1] = static_cast<std::uint8_t>(count >> 8);
    return count;
}

// Bundles until one with no entries, the end of the data, or the last ordinal slot; ordinals
// past the slots are dropped.
void ReadEntryTable(DisassemblyState& s) {
    ByteReader r =
        ReadNeBytes(s, s.NewHeaderOffset + std::uint64_t{HeaderU16(s, NeEntryTableField)},
                    static_cast<std::uint32_t>(DetectionBufferSize));
    s.EntryCount = 1;
    std::uint64_t at = 0;
    std::uint8_t count, type;
    while (s.EntryCount < MaxNeEntries && r.U8(at, count) && count != 0 && r.U8(at + 1, type)) {
        at += 2;
        if (type == UnusedBundle) {
            s.EntryCount = static_cast<std::uint16_t>(
                std::min<std::size_t>(s.EntryCount + count, MaxNeEntries));
            continue;
        }
        const std::uint64_t width = type == MovableBundle ? 6 : 3;
        for (std::uint8_t i = 0; i < count && s.EntryCount < MaxNeEntries; ++i, at += width) {
            if (!r.Has(at, width)) return;
            const std::uint16_t o = s.EntryCount++;
            s.EntryType[o] = type;
            s.EntryFlags[o] = r.Data[at];
            if (type == MovableBundle) {
                s.EntrySegment[o] = r.Data[at + 3];
                s.EntryOffset[o] = r.U16Or(at + 4);
            } else {
                s.EntrySegment[o] = type;
                s.EntryOffset[o] = r.U16Or(at + 1);
            }
        }
    }
}

} // namespace

bool ReadNeTables(DisassemblyState& s, Host& host) {
    // A header cut short by the end of the file cannot be read either.
    ByteReader header = ReadNeBytes(s, s.NewHeaderOffset, NeHeaderSize);
    if (header.Size < NeHeaderSize) {
        ShowMessage(host, "Orlenix Message", "NE File Cannot Be Read");
        return false;
    }
    std::copy_n(header.Data, NeHeaderSize, s.NeHeader.begin());
    s.IsNE = true;

    const std::uint32_t modules = ReadModuleReferences(s);
    if (ReadSegmentRecords(s) == 0) {
        host.Beep();
        ShowMessage(host, "Orlenix Message", "This 16 Bit Windows NE File has zero Segments");
        return false;
    }
    ReadModuleNames(s, modules);
    ReadEntryTable(s);
    return true;
}

} // namespace zorbix
