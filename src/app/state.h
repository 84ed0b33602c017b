#pragma once
// The one record of everything the system knows about the loaded file and its listing.
// Plain data: the subsystems read and write the fields directly.
#include <array>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/capacities.h"
#include "app/zeroed_array.h"
#include "decoder/decode_context.h"

namespace zorbix {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct ObjectEntry {
    std::string Name; // at most MaxObjectNameLength characters
    std::uint32_t Rva = 0;
    std::uint32_t VirtualSize = 0;
    std::uint32_t RawSize = 0;
    std::uint32_t RawOffset = 0;
    std::uint32_t Flags = 0;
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
};

struct ImportModule {
    std::string Name; // at most MaxModuleNameLength characters
    std::uint16_t FunctionCount = 0;
    std::vector<ImportedFunction> Functions; // capacity MaxModuleFunctions, grown as filled
};

// The working file that holds the listing text. Lines are appended through a buffer; readers
// flush it first and read by offset, so no file position is shared between them.
struct WorkingFileHandle {
    int Fd = -1;
    std::string Path;
    std::uint64_t Size = 0;          // bytes appended so far, including the unflushed tail
    std::vector<char> Pending;       // room for the appended bytes not yet written
    std::size_t PendingSize = 0;
    bool OwnedByProject = false;     // a project's listing: never deleted by the store
    bool WriteFailed = false;        // the last flush failed: write through until one succeeds
    std::uint64_t FailWritesAfter = UINT64_MAX; // test seam: writes past this size fail like a full disk

    // Write-behind: a full tail is written by a helper thread while the next one fills. Writing
    // holds it and WriteDone gives the write's result; the store waits for it before it reads,
    // truncates or closes the file, or starts the next write. WriteDone comes last: it is
    // destroyed first, and its destructor waits for the write.
    std::vector<char> Writing;
    std::future<bool> WriteDone;
};

// The listing font as the settings file and the font dialog keep it.
struct LogFont {
    std::int32_t Height = -11;
    std::int32_t Width = 0;
    std::int32_t Escapement = 0;
    std::int32_t Orientation = 0;
    std::int32_t Weight = 400;
    std::uint8_t Italic = 0;
    std::uint8_t Underline = 0;
    std::uint8_t StrikeOut = 0;
    std::uint8_t CharSet = 0;
    std::uint8_t OutPrecision = 3;
    std::uint8_t ClipPrecision = 2;
    std::uint8_t Quality = 1;
    std::uint8_t PitchAndFamily = 49;
    std::string FaceName = "Courier New"; // at most 31 characters
};

struct DisassemblyState {
    // Input file
    FileHandle InputFile;
    std::string InputPath;
    std::string InputTitle;
    std::string InputExtension;
    std::uint64_t InputFileSize = 0;

    // Format flags
    bool IsNE = false;
    bool IsLE = false;
    bool IsSingleObject = false;
    bool IsComFile = false;
    bool Is16BitBinary = false;
    bool Binary16BitChoice = false;
    bool LoadedFromProject = false;

    // Image header values
    std::uint32_t ImageBase = 0;
    std::uint32_t BaseOfCode = 0;
    std::uint32_t BaseOfData = 0;
    std::uint32_t SizeOfImage = 0;
    std::uint32_t SizeOfInitializedData = 0;
    std::uint32_t EntryPointRva = 0;
    std::uint32_t ExportDirectoryRva = 0;
    std::uint32_t ExportDirectorySize = 0;
    std::uint32_t ImportDirectoryRva = 0;
    std::uint16_t ObjectCount = 0;
    std::uint32_t RawImageSize = 0;
    std::uint16_t NewHeaderOffset = 0; // low 16 bits of the MZ header's e_lfanew

    // Object table
    std::array<ObjectEntry, MaxObjects> ObjectTable;

    // Code, data and entry summary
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

    // Hex data display of NE files: the 1-based position in DataSegmentNumbers of the data
    // segment asked for, and its upper bound. Each NE load points it at the last data segment.
    std::uint32_t DataSegmentIndex = 0;
    std::uint32_t DataSegmentIndexMax = 0;

    // LE tables
    std::array<std::uint8_t, LeHeaderSize> LeHeader = {};
    std::array<std::array<std::uint8_t, LeObjectRecordSize>, MaxLeObjects> LeObjectTable = {};
    std::uint32_t LeObjectCount = 0; // records read, at most MaxLeObjects
    std::array<std::uint32_t, MaxLeObjects> LeObjectDataOffset = {};
    std::array<bool, MaxLeObjects> LeObjectBannerDone = {};

    // Import table
    std::array<ImportModule, MaxImportModules> ImportTable;
    std::uint32_t ImportModuleCount = 0;

    // Export table: parallel arrays, MaxExports entries each
    std::vector<std::string> ExportNames;
    std::vector<std::uint32_t> ExportAddresses;
    std::vector<std::uint16_t> ExportOrdinals;
    std::uint32_t ExportCount = 0;
    std::string ExportModuleName;

    // String reference table
    std::vector<char> StringPool;
    std::uint32_t StringPoolUsed = 0;
    std::vector<std::uint32_t> StringOffsets;
    std::uint32_t StringRefCount = 0;

    // Work areas
    std::vector<std::uint8_t> FileBuffer;
    std::uint32_t FileBufferSize = 0;
    std::uint32_t LineArrayBudget = 0;
    std::uint32_t MaxLines = 0;
    ZeroedArray<std::uint32_t> LineIndex;
    ZeroedArray<std::uint8_t> LineSizes;
    ZeroedArray<std::uint16_t> LineColours;
    std::vector<std::uint8_t> SystemModuleBuffer;
    std::vector<std::uint32_t> RelocationBuffer; // the 16-bit walk's fixup map, one entry per segment offset
    std::array<char, LineReadBufferSize> LineReadBuffer = {};

    // Listing state
    WorkingFileHandle WorkingFile;
    WorkingFileHandle ProjectWorkingFile;
    std::uint32_t LineCount = 0;
    std::uint32_t LinesStored = 0; // entries filled in the line arrays; the trailer runs past LineCount
    std::uint32_t LastProgressLine = 0;
    bool WriteOk = true;
    std::uint64_t FreeSpaceAtStart = 0;
    const char* LineTerminator = "\r\n";
    bool DemangleNames = true;
    std::uint32_t WalkEndAddress = 0;
    std::uint32_t CodeListingLine = 0;
    std::uint32_t EntryPointLine = 0;
    bool EntryPointLineKnown = false;
    bool ListingUnsaved = false;
    bool ImportRefPending = false;
    bool ExportLinePending = false;
    bool StringRefPending = false;

    // Decoder: its state and the code it reads, set by each walk
    DecodeContext Decode;

    // Code walk state
    std::uint32_t WalkLength = 0;
    std::uint32_t SecondObjectShift = 0;
    std::uint32_t CodeStartAddress = 0;
    std::uint32_t CodeLocationAddress = 0;
    std::uint32_t FirstObjectLastAddress = 0;
    std::uint32_t SecondObjectStartAddress = 0;
    bool BlankAfter = false;
    std::string NoteText;
    // 16-bit walk: per segment number (1-based), its first and last listing lines
    std::array<std::uint32_t, MaxObjects + 1> SegmentFirstLine = {};
    std::array<std::uint32_t, MaxObjects + 1> SegmentLastLine = {};
    // Names exported by one system module file, by ordinal, and whose they are
    std::vector<std::string> SystemModuleNames;
    int SystemModuleNamesOwner = -1;

    // Fields of the view, navigation and search that a load resets
    std::string TopLineText;
    bool ListingShown = false;
    std::uint32_t SearchLine = 0;
    bool SearchDone = false;
    bool HexParseError = false;
    std::uint32_t ReturnDepth = 0;
    bool JumpHistoryValid = false;
    std::uint32_t CodeLocationSegment = 0;
    std::uint32_t CodeLocationOffset = 0;

    // Settings kept across loads
    std::uint32_t FilterIndex = 1;
    LogFont ViewLogFont;
    std::uint32_t FontDialogFlags = 195;
    std::string FontStyleText = "Regular";
    std::uint16_t FontType = 8192;
};

// Clears the tables of the previous file and reallocates the work areas. False when an
// allocation fails.
bool ResetForLoad(DisassemblyState& s);

// Closes every file, deletes the working file unless a project owns it, releases the buffers.
void ReleaseAll(DisassemblyState& s);

// Copies text into a field of at most maxLength characters, cutting what does not fit.
void SetCut(std::string& field, std::string_view text, std::size_t maxLength);

} // namespace zorbix
