#pragma once
// What the readers learn of the loaded file: its format, header values, objects, the code and
// data summary, the NE and LE tables, imports and exports.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/capacities.h"

namespace zorbix {

struct ObjectEntry {
    std::string Name; // at most MaxObjectNameLength characters
    std::uint32_t Rva = 0;
    std::uint32_t VirtualSize = 0;
    std::uint32_t RawSize = 0;
    std::uint32_t RawOffset = 0;
    std::uint32_t Flags = 0;
};

// A range of a PE image by RVA, as a data directory gives it.
struct RvaSpan {
    std::uint32_t Rva = 0;
    std::uint32_t Size = 0;
};

struct NeSegmentRecord {
    std::uint16_t SectorOffset = 0;
    std::uint16_t Length = 0;
    std::uint16_t Flags = 0;
    std::uint16_t MinimumAllocation = 0;
};

struct ImportedFunction {
    std::uint32_t SlotAddress = 0;
    std::uint16_t Hint = 0;
    std::string Name; // at most MaxNameLength characters
    std::uint32_t BoundValue = 0;
    std::uint32_t BoundValueHigh = 0; // PE32+: the upper half of the 8-byte address table entry
};

struct ImportModule {
    std::string Name; // at most MaxModuleNameLength characters
    std::uint16_t FunctionCount = 0;
    std::vector<ImportedFunction> Functions; // capacity MaxModuleFunctions, grown as filled
};

struct ImageTables {
    // Format flags
    bool IsNE = false;
    bool IsLE = false;
    bool IsSingleObject = false;
    bool IsComFile = false;
    bool Is16BitBinary = false;
    bool DemangleNames = true; // names beginning with "@" are demangled before they are kept, as the load asks

    // Image header values. In a PE32+ image ImageBase stays 0, so that every u32 address is an
    // RVA, and the 64-bit base is kept apart (0 in every other image): only printed addresses
    // add it.
    bool IsPe32Plus = false;
    std::uint16_t Machine = 0;
    std::uint64_t ImageBase64 = 0;
    std::uint32_t ImageBase = 0;
    std::uint32_t EntryPointRva = 0;
    std::uint32_t ExportDirectoryRva = 0;
    std::uint32_t ExportDirectorySize = 0;
    std::uint32_t ImportDirectoryRva = 0;
    std::uint32_t ResourceDirectoryRva = 0;
    std::uint32_t ExceptionDirectoryRva = 0; // PE32+: the function table (".pdata")
    std::uint32_t ExceptionDirectorySize = 0;
    // The tables that hold no data of the program's own: the imports (their directory, address
    // table and delayed imports), the resources and the relocations.
    std::array<RvaSpan, 5> TableSpans = {};
    std::uint16_t ObjectCount = 0;
    std::uint32_t RawImageSize = 0;
    std::uint16_t NewHeaderOffset = 0; // low 16 bits of the MZ header's e_lfanew

    // Object table
    std::array<ObjectEntry, MaxObjects> ObjectTable;

    // Code, data and entry summary
    std::uint16_t CodeObjectIndex = 0; // in ObjectTable
    std::string CodeObjectName;
    std::uint32_t CodeSize = 0;
    std::uint32_t CodeFileOffset = 0;
    std::uint32_t CodeRva = 0;
    bool HasSecondCodeObject = false;
    std::string SecondCodeObjectName;
    std::uint32_t SecondCodeSize = 0;
    std::uint32_t SecondCodeRva = 0;
    std::uint32_t EntryPointAddress = 0;
    std::uint32_t EntryPointFileOffset = 0;
    std::uint32_t DataSize = 0;
    std::uint32_t DataFileOffset = 0;
    std::uint32_t DataRva = 0;
    bool HasImportSection = false;
    std::uint32_t ImportSectionSize = 0;
    std::uint32_t ImportSectionOffset = 0;
    std::uint32_t ImportSectionRva = 0;
    bool HasExports = false;
    std::uint32_t ExportRegionSize = 0;
    std::uint32_t ExportRegionOffset = 0;
    std::uint32_t ExportRegionRva = 0;

    // NE tables
    std::array<std::uint8_t, NeHeaderSize> NeHeader = {};
    std::array<NeSegmentRecord, MaxObjects> SegmentTable = {};
    std::uint16_t NeSegmentCount = 0; // records read: at most MaxObjects, and only whole ones
    std::uint32_t NeCodeSegmentCount = 0;
    std::uint32_t NeDataSegmentCount = 0;
    std::uint32_t NeLastCodeSegment = 0;
    std::array<std::uint16_t, MaxImportModules> ModuleNameOffsets = {};
    std::array<std::uint16_t, MaxNeEntries> EntrySegment = {};
    std::array<std::uint16_t, MaxNeEntries> EntryOffset = {};
    std::array<std::uint8_t, MaxNeEntries> EntryFlags = {};
    std::array<std::uint8_t, MaxNeEntries> EntryType = {};
    std::uint16_t EntryCount = 1;
    std::uint32_t ResidentNameCount = 0;
    std::uint32_t NonresidentNameCount = 0;
    std::uint32_t DataSegmentCount = 0;
    std::array<std::uint32_t, MaxObjects> DataSegmentNumbers = {};
    std::uint16_t HighestExportOrdinal = 0;

    // LE tables
    std::array<std::uint8_t, LeHeaderSize> LeHeader = {};
    std::array<std::array<std::uint8_t, LeObjectRecordSize>, MaxLeObjects> LeObjectTable = {};
    std::uint32_t LeObjectCount = 0; // records read, at most MaxLeObjects
    std::array<std::uint32_t, MaxLeObjects> LeObjectDataOffset = {};

    // PE32+: the RVAs at which the function table says functions begin, ascending, each once
    std::vector<std::uint32_t> FunctionStarts;

    // Import table
    std::array<ImportModule, MaxImportModules> ImportTable;
    std::uint32_t ImportModuleCount = 0;

    // Export table: parallel arrays, MaxExports entries each
    std::vector<std::string> ExportNames;
    std::vector<std::uint32_t> ExportAddresses;
    std::vector<std::uint16_t> ExportOrdinals;
    std::uint32_t ExportCount = 0;
};

// Clears the tables of the previous file and allocates the export table. False when it cannot.
bool ResetImageForLoad(ImageTables& image);

} // namespace zorbix
