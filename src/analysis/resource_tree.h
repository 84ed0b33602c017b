#pragma once
// Where a program's resources are: the PE resource directory (types, names, languages and data
// entries) and the NE resource table (type records and name records), read into one list. A
// damaged tree is cut where it goes wrong; what was sound before that is kept.
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/image_tables.h"
#include "analysis/pe_reader_region.h"
#include "analysis/resource_text.h"
#include "base/byte_reader.h"

namespace zorbix {

// The numbered resource types, as both formats number them.
namespace ResourceTypes {
inline constexpr std::uint16_t Cursor = 1;
inline constexpr std::uint16_t Bitmap = 2;
inline constexpr std::uint16_t Icon = 3;
inline constexpr std::uint16_t Menu = 4;
inline constexpr std::uint16_t Dialog = 5;
inline constexpr std::uint16_t String = 6;
inline constexpr std::uint16_t FontDirectory = 7;
inline constexpr std::uint16_t Font = 8;
inline constexpr std::uint16_t Accelerators = 9;
inline constexpr std::uint16_t Data = 10;
inline constexpr std::uint16_t MessageTable = 11;
inline constexpr std::uint16_t CursorGroup = 12;
inline constexpr std::uint16_t IconGroup = 14;
inline constexpr std::uint16_t Version = 16;
inline constexpr std::uint16_t DialogInclude = 17;
inline constexpr std::uint16_t PlugAndPlay = 19;
inline constexpr std::uint16_t Vxd = 20;
inline constexpr std::uint16_t AnimatedCursor = 21;
inline constexpr std::uint16_t AnimatedIcon = 22;
inline constexpr std::uint16_t Html = 23;
inline constexpr std::uint16_t Manifest = 24;
} // namespace ResourceTypes

// The name of a numbered type ("Dialog", "String Table"); empty for a number without one.
std::string_view ResourceTypeName(std::uint16_t type);

struct ResourceEntry {
    ResourceId Type;
    ResourceId Name;
    std::uint16_t Language = 0; // PE only; NE resources have none
    std::uint32_t DataRva = 0;  // PE only
    std::uint64_t FileOffset = 0;
    std::uint32_t Size = 0;
    // The file holds the data's first byte: an RVA of PE data in the raw data of an object, an NE
    // offset below the file's size. The data may still run past the end of the file.
    bool InFile = false;
};

// What was found wrong first; the tree holds what was read before and beside it.
enum class ResourceDamage : std::uint8_t {
    None,
    Loop,          // a directory entry pointing at its own directory or one it lies in
    TooDeep,       // a directory below the language level
    Misplaced,     // a data entry above the language level
    Outside,       // a directory, name, data entry or table outside the object or the table's bytes
    CountTooLarge, // more entries than the bytes that follow can hold
    TooMany,       // MaxResourceEntries directory entries read
};

struct ResourceTree {
    std::vector<ResourceEntry> Entries; // in the order of the file
    ResourceDamage Damage = ResourceDamage::None;
};

// The directory whose root lies at rootRva in object (the bytes read of the object that holds
// it). Data RVAs are turned into file offsets through image's object table.
ResourceTree ReadPeResourceTree(const PeRegion& object, std::uint32_t rootRva, const ImageTables& image,
                                std::uint64_t fileSize);

// The NE resource table in table (from its alignment shift to where the resident names begin);
// fileSize decides InFile.
ResourceTree ReadNeResourceTable(const ByteReader& table, std::uint64_t fileSize);

} // namespace zorbix
