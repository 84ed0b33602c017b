#pragma once
// NE (16-bit Windows) header, segments, entry table and names, and the NE listing header.
#include <cstddef>
#include <cstdint>

#include "analysis/input_file.h"
#include "app/byte_reader.h"
#include "app/host.h"
#include "app/state.h"

namespace zorbix {

// Fields of NeHeader, by offset from the new header.
inline constexpr std::size_t NeEntryTableField = 0x04;       // u16, from the new header
inline constexpr std::size_t NeEntryPointField = 0x14;       // u32, IP low, CS high
inline constexpr std::size_t NeSegmentCountField = 0x1C;     // u16
inline constexpr std::size_t NeModuleCountField = 0x1E;      // u16
inline constexpr std::size_t NeSegmentTableField = 0x22;     // u16, from the new header
inline constexpr std::size_t NeResidentNamesField = 0x26;    // u16, from the new header
inline constexpr std::size_t NeModuleTableField = 0x28;      // u16, from the new header
inline constexpr std::size_t NeImportedNamesField = 0x2A;    // u16, from the new header
inline constexpr std::size_t NeNonresidentNamesField = 0x2C; // u32, from the start of the file
inline constexpr std::size_t NeAlignmentShiftField = 0x32;   // u16, low 5 bits used

// Segment flags.
inline constexpr std::uint16_t NeDataSegmentFlag = 0x0001;
inline constexpr std::uint16_t NeMovableSegmentFlag = 0x0010;
inline constexpr std::uint16_t NeRelocationsFlag = 0x0100;

inline ByteReader NeHeaderReader(const DisassemblyState& s) {
    return ByteReader{s.NeHeader.data(), s.NeHeader.size()};
}
// The segment count as kept: at most MaxObjects, and only records that could be read.
inline std::uint16_t NeSegmentCount(const DisassemblyState& s) {
    return NeHeaderReader(s).U16Or(NeSegmentCountField);
}
inline unsigned NeAlignmentShift(const DisassemblyState& s) {
    return NeHeaderReader(s).U16Or(NeAlignmentShiftField) & 0x1F;
}

// Reads up to count bytes of the input file at offset into FileBuffer, for checked reading; the
// next read replaces them.
inline ByteReader ReadNeBytes(DisassemblyState& s, std::uint64_t offset, std::uint32_t count) {
    return BufferReader(s, ReadInput(s, offset, count));
}

// Reads the header, module names, segment records and entry table from the file (FileBuffer is
// reused for each) and sets IsNE; fails with its message for an unreadable header or a file
// without segments.
bool ReadNeTables(DisassemblyState& s, Host& host);
// Builds ObjectTable from the segments, the code summary and RawImageSize. Always succeeds.
bool BuildNeObjects(DisassemblyState& s, Host& host);
void FindNeDataSegments(DisassemblyState& s);
// Fills the export names and ordinals from the resident and nonresident name tables, read from
// the file. Always succeeds.
bool ReadNeNames(DisassemblyState& s);
// Writes the NE header lines and completes the export table (also when no line is written).
void WriteNeHeader(DisassemblyState& s);

} // namespace zorbix
