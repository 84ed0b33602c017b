#pragma once
// LE (virtual device driver) header and object table, and the LE listing header.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/image_tables.h"
#include "analysis/input_file.h"
#include "analysis/read_failure.h"

namespace zorbix {

// Offsets of the LE header fields in LeHeader. Table offsets marked "from the new header" are
// relative to the new header; the others are stored as file offsets or counts.
namespace le {
inline constexpr std::size_t CpuType = 0x08; // u16
inline constexpr std::size_t OsType = 0x0A;  // u16
inline constexpr std::size_t ModuleFlags = 0x10;
inline constexpr std::size_t ModulePages = 0x14;
inline constexpr std::size_t PageSize = 0x28;
inline constexpr std::size_t PageOffsetShift = 0x2C;
inline constexpr std::size_t ObjectTable = 0x40; // from the new header
inline constexpr std::size_t ObjectCount = 0x44;
inline constexpr std::size_t ObjectPageTable = 0x48; // from the new header
inline constexpr std::size_t IteratedPages = 0x4C;
inline constexpr std::size_t ResourceTable = 0x50; // from the new header
inline constexpr std::size_t ResourceCount = 0x54;
inline constexpr std::size_t ResidentNameTable = 0x58;    // from the new header
inline constexpr std::size_t ImportModuleTable = 0x70;    // from the new header
inline constexpr std::size_t ImportProcedureTable = 0x78; // from the new header
inline constexpr std::size_t DataPages = 0x80;

// Fields of one object record.
inline constexpr std::size_t VirtualSize = 0;
inline constexpr std::size_t RelocationBase = 4;
inline constexpr std::size_t ObjectFlags = 8;
inline constexpr std::size_t PageTableIndex = 12; // counted from 1
inline constexpr std::size_t PageCount = 16;
inline constexpr std::size_t Name = 20; // 4 bytes, or zeros
inline constexpr std::size_t NameLength = 4;
} // namespace le

// LeObjectDataOffset of an object whose first page lies beyond 32-bit addresses: never reached.
inline constexpr std::uint32_t NoLeObjectStart = 0xFFFFFFFF;

// Reads the LE header and up to MaxLeObjects whole object records and sets IsLE; fails when the
// header cannot be read in full.
ReadFailure ReadLeTables(InputData& in, ImageTables& image);
// The file offset and size of the code region (the data pages of the objects read, cut to the
// file); fills LeObjectDataOffset.
void ComputeLeRegion(InputData& in, ImageTables& image, std::uint32_t& start, std::uint32_t& size);

// Fields read from LeHeader and from record i of LeObjectTable.
std::uint32_t LeHeaderField(const ImageTables& image, std::size_t offset);
std::uint16_t LeHeaderField16(const ImageTables& image, std::size_t offset);
std::uint32_t LeObjectField(const ImageTables& image, std::uint32_t i, std::size_t offset);
// The object's short name: its 4 name bytes up to the first zero, or " n/a" when the first is 0.
std::string LeObjectName(const ImageTables& image, std::uint32_t i);

} // namespace zorbix
