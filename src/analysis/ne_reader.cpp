#include "analysis/ne_reader.h"

#include <algorithm>

namespace zorbix {

namespace {

constexpr std::uint32_t SegmentRecordSize = 8;
constexpr std::uint32_t MaxModuleNameBytes = 256; // length byte and up to 255 characters
constexpr std::uint8_t UnusedBundle = 0x00;
constexpr std::uint8_t MovableBundle = 0xFF;

std::uint16_t HeaderU16(const ImageTables& image, std::size_t field) { return NeHeaderReader(image).U16Or(field); }

// Offsets of the first module names; a reference that lies past the file ends the list.
std::uint32_t ReadModuleReferences(InputData& in, ImageTables& image) {
    const std::uint32_t wanted = std::min<std::uint32_t>(HeaderU16(image, NeModuleCountField), MaxImportModules);
    ByteReader r =
        ReadNeBytes(in, image.NewHeaderOffset + std::uint64_t{HeaderU16(image, NeModuleTableField)}, 2 * wanted);
    std::uint32_t m = 0;
    while (m < wanted && r.U16(2 * m, image.ModuleNameOffsets[m]))
        ++m;
    return m;
}

void ReadModuleNames(InputData& in, ImageTables& image, std::uint32_t count) {
    const std::uint64_t names = image.NewHeaderOffset + std::uint64_t{HeaderU16(image, NeImportedNamesField)};
    // A name that lies past the end of the file stays empty.
    for (std::uint32_t m = 0; m < count; ++m)
        ReadNeBytes(in, names + image.ModuleNameOffsets[m], MaxModuleNameBytes)
            .PascalText(0, MaxModuleNameLength, image.ImportTable[m].Name);
    image.ImportModuleCount = count;
}

// The records of at most MaxObjects segments that the file holds.
std::uint16_t ReadSegmentRecords(InputData& in, ImageTables& image) {
    const std::uint32_t wanted = std::min<std::uint32_t>(HeaderU16(image, NeSegmentCountField), MaxObjects);
    ByteReader r = ReadNeBytes(in, image.NewHeaderOffset + std::uint64_t{HeaderU16(image, NeSegmentTableField)},
                               wanted * SegmentRecordSize);
    const std::uint16_t count = static_cast<std::uint16_t>(std::min<std::uint64_t>(wanted, r.Size / SegmentRecordSize));
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint64_t at = std::uint64_t{i} * SegmentRecordSize;
        image.SegmentTable[i] = NeSegmentRecord{.SectorOffset = r.U16Or(at),
                                                .Length = r.U16Or(at + 2),
                                                .Flags = r.U16Or(at + 4),
                                                .MinimumAllocation = r.U16Or(at + 6)};
    }
    image.NeSegmentCount = count;
    return count;
}

// Bundles until one with no entries, the end of the data, or the last ordinal slot; ordinals
// past the slots are dropped.
void ReadEntryTable(InputData& in, ImageTables& image) {
    ByteReader r = ReadNeBytes(in, image.NewHeaderOffset + std::uint64_t{HeaderU16(image, NeEntryTableField)},
                               static_cast<std::uint32_t>(DetectionBufferSize));
    image.EntryCount = 1;
    std::uint64_t at = 0;
    std::uint8_t count, type;
    while (image.EntryCount < MaxNeEntries && r.U8(at, count) && count != 0 && r.U8(at + 1, type)) {
        at += 2;
        if (type == UnusedBundle) {
            image.EntryCount =
                static_cast<std::uint16_t>(std::min<std::size_t>(image.EntryCount + count, MaxNeEntries));
            continue;
        }
        const std::uint64_t width = type == MovableBundle ? 6 : 3;
        for (std::uint8_t i = 0; i < count && image.EntryCount < MaxNeEntries; ++i, at += width) {
            if (!r.Has(at, width)) return;
            const std::uint16_t o = image.EntryCount++;
            image.EntryType[o] = type;
            image.EntryFlags[o] = r.Data[at];
            if (type == MovableBundle) {
                image.EntrySegment[o] = r.Data[at + 3];
                image.EntryOffset[o] = r.U16Or(at + 4);
            } else {
                image.EntrySegment[o] = type;
                image.EntryOffset[o] = r.U16Or(at + 1);
            }
        }
    }
}

} // namespace

ReadFailure ReadNeTables(InputData& in, ImageTables& image) {
    // A header cut short by the end of the file cannot be read either.
    ByteReader header = ReadNeBytes(in, image.NewHeaderOffset, NeHeaderSize);
    if (header.Size < NeHeaderSize) return ReadFailure::NeCannotBeRead;
    std::copy_n(header.Data, NeHeaderSize, image.NeHeader.begin());
    image.IsNE = true;

    const std::uint32_t modules = ReadModuleReferences(in, image);
    if (ReadSegmentRecords(in, image) == 0) return ReadFailure::NeZeroSegments;
    ReadModuleNames(in, image, modules);
    ReadEntryTable(in, image);
    return ReadFailure::None;
}

} // namespace zorbix
