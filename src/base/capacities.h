#pragma once
// Design limits of the state record. Every table filler keeps to these; surplus entries
// of a file are dropped, never written past a table.
#include <cstddef>
#include <cstdint>

namespace zorbix {

inline constexpr std::size_t MaxObjects = 300;            // ObjectTable, SegmentTable, DataSegmentNumbers
inline constexpr std::size_t MaxImportModules = 25;       // ImportTable
inline constexpr std::size_t MaxModuleFunctions = 1500;   // Functions of one module
inline constexpr std::size_t MaxExports = 2000;           // ExportTable
inline constexpr std::size_t MaxNeEntries = 2000;         // slot 0 is the program entry, ordinals 1..1999
inline constexpr std::size_t MaxLeObjects = 10;           // LeObjectTable
inline constexpr std::size_t MaxStringRefs = 1000000;     // StringOffsets
inline constexpr std::size_t MaxFunctionStarts = 1000000; // FunctionStarts of a PE32+ image
inline constexpr std::size_t StringPoolSize = 50000000;   // bytes of string reference text, 50 an entry at most
// Direct calls and jumps kept for the cross-reference blocks (12 bytes each).
inline constexpr std::size_t MaxCodeTransfers = 8000000;
inline constexpr std::size_t MaxFunctionNames = 1000000;           // function names of an image (exports, COFF symbols)
inline constexpr std::size_t MaxSymbolNameLength = 1023;           // a COFF symbol name as read, before demangling
inline constexpr std::size_t MaxSymbolStringTableSize = 64u << 20; // bytes of the string table read
// A function name as shown: its banner line, 52 characters more, stays within MaxLineLength.
inline constexpr std::size_t MaxFunctionNameLength = 200;
// Bytes the C++ runtime's demangler may write: at most the first for one name (by a bound taken
// from the name before it runs), in all for one image the second.
inline constexpr std::size_t MaxDemangledNameBound = 4u << 20;
inline constexpr std::size_t DemangledNamesBudget = 64u << 20;
inline constexpr std::size_t MaxNameLength = 79;       // import and export names (80-byte slots)
inline constexpr std::size_t MaxObjectNameLength = 8;  // section and segment names
inline constexpr std::size_t MaxModuleNameLength = 79; // import module names
inline constexpr std::size_t MaxExportModuleNameLength = 99;
inline constexpr std::size_t MaxCodeObjectNameLength = 17;
// Resources: directory entries read from one tree (subdirectories' entries included), so that a
// tree whose directories share subdirectories cannot multiply the work; bytes of the tree's
// object held in memory (data past them is read from the file); resource data decoded in all;
// popups and version blocks nested within each other.
inline constexpr std::size_t MaxResourceEntries = 65536;
inline constexpr std::size_t MaxResourceTreeBytes = 16u << 20;
inline constexpr std::size_t MaxResourceDecodeBytes = 64u << 20;
inline constexpr std::size_t MaxResourceNesting = 16;
inline constexpr std::size_t MaxLineLength = 255; // a listing line's length lives in one byte
inline constexpr std::size_t DetectionBufferSize = 65535;
inline constexpr std::size_t SystemModuleBufferSize = 196607;
inline constexpr std::size_t RelocationBufferSize = 0x3FFFC;
inline constexpr std::size_t NeHeaderSize = 64;
inline constexpr std::size_t LeHeaderSize = 172;
inline constexpr std::size_t LeObjectRecordSize = 24;

// Line offsets keep their marks in the top four bits, so the working file addresses 2^28 bytes.
// 64-bit listings, whose lines are longer, keep 8 more bits of each offset apart and address 2^36.
inline constexpr std::uint32_t LineOffsetMask = 0x0FFFFFFF;
inline constexpr std::uint64_t MaxWorkingFileBytes = 1ull << 28;
inline constexpr std::uint64_t MaxWorkingFileBytes64 = 1ull << 36;

} // namespace zorbix
