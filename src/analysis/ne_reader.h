#pragma once
// NE (16-bit Windows) header, segments, entry table and names, and the NE listing header.
#include <cstddef>
#include <cstdint>

#include "analysis/image_tables.h"
#include "analysis/input_file.h"
#include "analysis/read_failure.h"
#include "base/byte_reader.h"

namespace zorbix {

// Fields of NeHeader, by offset from the new header.
inline constexpr std::size_t NeEntryTableField = 0x04;       // u16, from the new header
inline constexpr std::size_t NeEntryPointField = 0x14;       // u32, IP low, CS high
inline constexpr std::size_t NeSegmentCountField = 0x1C;     // u16
inline constexpr std::size_t NeModuleCountField = 0x1E;      // u16
inline constexpr std::size_t NeSegmentTableField = 0x22;     // u16, from the new header
inline constexpr std::size_t NeResourceTableField = 0x24;    // u16, from the new header
inline constexpr std::size_t NeResidentNamesField = 0x26;    // u16, from the new header
inline constexpr std::size_t NeModuleTableField = 0x28;      // u16, from the new header
inline constexpr std::size_t NeImportedNamesField = 0x2A;    // u16, from the new header
inline constexpr std::size_t NeNonresidentNamesField = 0x2C; // u32, from the start of the file
inline constexpr std::size_t NeAlignmentShiftField = 0x32;   // u16, low 5 bits used

// Segment flags.
inline constexpr std::uint16_t NeDataSegmentFlag = 0x0001;
inline constexpr std::uint16_t NeMovableSegmentFlag = 0x0010;
inline constexpr std::uint16_t NeRelocationsFlag = 0x0100;

inline ByteReader NeHeaderReader(const ImageTables& image) {
    return ByteReader{image.NeHeader.data(), image.NeHeader.size()};
}
inline unsigned NeAlignmentShift(const ImageTables& image) {
    return NeHeaderReader(image).U16Or(NeAlignmentShiftField) & 0x1F;
}

// Reads up to count bytes of the input file at offset into FileBuffer, for checked reading; the
// next read replaces them.
inline ByteReader ReadNeBytes(InputData& in, std::uint64_t offset, std::uint32_t count) {
    return BufferReader(in, ReadInput(in, offset, count));
}

// Reads the header, module names, segment records and entry table from the file (FileBuffer is
// reused for each) and sets IsNE; fails for an unreadable header or a file without segments.
ReadFailure ReadNeTables(InputData& in, ImageTables& image);
// Builds ObjectTable from the segments, the code summary and RawImageSize.
void BuildNeObjects(InputData& in, ImageTables& image);
void FindNeDataSegments(ImageTables& image);
// Fills the export table from the resident and nonresident name tables, read from the file:
// names, ordinals and addresses of the named entries (ResidentNameCount + NonresidentNameCount
// slots), then the internal functions past the highest named ordinal.
void ReadNeNames(InputData& in, ImageTables& image);

} // namespace zorbix
