/*
 * Turns an input file into a listing in the working file. AnalyseFile detects the format from the
 * file's first bytes, has the matching reader fill the shared DisassemblyState, and brings raw and
 * LE input into the same shape as a single object. Sizes are then cut to the file before the
 * buffer and line arrays are allocated from them. Only after that are the data object, imports,
 * exports and names located, the header lines written and the code walked. Steps that fail return
 * false and end the load, so the order matters throughout.
 */
#include "analysis/analyse_file.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>

#include "analysis/input_file.h"
#include "analysis/le_reader.h"
#include "analysis/ne_reader.h"
#include "analysis/pe_reader.h"
#include "app/hex_text.h"
#include "listing/code_walk.h"
#include "listing/listing_store.h"

namespace zorbix {

namespace {

// Raw also covers an MZ file whose new header has no signature listed in DetectFormat.
enum class Format { Raw, Pe, Ne, Le };

// Bounds the end of the code as a file offset, so a later start offset leaves less code.
constexpr std::uint32_t ComCodeLimit = 0xFF9B;
// DOS places a COM program at offset 100h of its segment, so its addresses begin there.
constexpr std::uint32_t ComLoadAddress = 0x100;

// The format must hold exactly one %s; text beyond 511 characters is cut.
void StatusF(Host& host, const char* format, const std::string& arg) {
    char text[512];
    std::snprintf(text, sizeof text, format, arg.c_str());
    host.StatusText(text);
}

// Reads the file head and the new header, if any. Nullopt when the load must fail.
std::optional<Format> DetectFormat(DisassemblyState& s, Host& host) {
    std::uint32_t got = ReadInput(s, 0, DetectionBufferSize);
    if (got == 0) return std::nullopt; // an empty file fails silently
    ByteReader head = BufferReader(s, got);
    std::uint32_t newHeader;
    // A file too short to hold the field at 3Ch is raw even when it begins with MZ.
    if (head.U16Or(0) != 0x5A4D || !head.U32(0x3C, newHeader)) return Format::Raw;
    s.NewHeaderOffset = static_cast<std::uint16_t>(newHeader);
    got = ReadInput(s, s.NewHeaderOffset, DetectionBufferSize);
    if (got == 0) {
        ShowMessage(host, "Orlenix Message", "File Cannot Be Read");
        return std::nullopt;
    }
    std::uint16_t signature;
    if (!BufferReader(s, got).U16(0, signature)) return Format::Raw;
    // The signature is read low byte first, so the letters P, E arrive as 0x4550.
    switch (signature) {
    case 0x454C: return Format::Le;
    case 0x454E: return Format::Ne;
    case 0x4550: return Format::Pe;
    default: return Format::Raw;
    }
}

// The raw-binary dialog: asks until the offset is a valid hex number below the file size.
std::optional<std::uint32_t> AskRawStartOffset(DisassemblyState& s, Host& host) {
    host.Beep();
    RawBinaryDialogData data{"00000000", false};
    // A COM name preselects 16-bit code, but the user can still clear the choice in the dialog.
    if (IsComFileName(s.InputPath)) {
        s.IsComFile = true;
        s.Binary16BitChoice = true;
    }
    data.Check16Bit = s.Binary16BitChoice;
    for (;;) {
        // Cancel is the way out without an offset, and AnalyseFile then fails the load. As data
        // lives outside the loop, a rejected entry is handed back to the dialog.
        if (host.RawBinaryDialog(data) != Answer::Ok) return std::nullopt;
        bool error = false;
        std::uint32_t offset = HexTextToNumber(data.OffsetText, error);
        s.HexParseError = error;
        s.Binary16BitChoice = data.Check16Bit;
        s.Is16BitBinary = data.Check16Bit;
        char text[256];
        if (error) {
            std::snprintf(text, sizeof text, "File Offset Entry %s Is An Invalid Hex Number",
                          data.OffsetText.c_str());
            ShowMessage(host, "Error", text);
            continue;
        }
        // With a file of 200h bytes, 1FF is accepted and 200 is refused, so at least one byte
        // remains after the start.
        if (offset >= s.InputFileSize) {
            std::snprintf(text, sizeof text, "File Offset %X Is Greater or Equal to File Size %X", offset,
                          static_cast<unsigned>(s.InputFileSize));
            ShowMessage(host, "Error", text);
            continue;
        }
        return offset;
    }
}

// Describes headerless code as an image with one object, so the later steps can treat it like a
// PE. Fields that a PE header would fill are zeroed, and the zero EntryPointRva makes the listing
// say that no entry point is available. IsLE and IsComFile must be set before the call, since they
// choose the object name and CodeRva.
void BuildSingleObject(DisassemblyState& s, Host& host, std::uint32_t start, std::uint32_t size) {
    host.Repaint();
    s.IsSingleObject = true;
    s.ImageBase = s.BaseOfCode = s.BaseOfData = s.SizeOfImage = s.SizeOfInitializedData = 0;
    s.EntryPointRva = s.ExportDirectoryRva = s.ExportDirectorySize = s.ImportDirectoryRva = 0;
    s.ObjectCount = 1;
    s.EntryPointAddress = 0;
    s.ObjectTable[0] = ObjectEntry{"", 0, 0, size, start, 0};
    s.CodeSize = size;
    s.CodeFileOffset = start;
    s.CodeObjectName = s.IsLE ? "Linear Executable" : "BinaryCode";
    s.HasSecondCodeObject = false;
    s.SecondCodeSize = s.SecondCodeRva = 0;
    s.SecondCodeObjectName.clear();
    s.CodeRva = s.IsComFile ? ComLoadAddress : 0;
    s.EntryPointFileOffset = 0;
    s.RawImageSize = size;
}

// The sizes a header gives are cut to what the file can supply before anything is sized
// from them.
void CutSizesToFile(DisassemblyState& s) {
    // Bytes left in the file from an offset on: 400 for offset 600 in a 1000-byte file, and 0 at
    // or past the end, where the subtraction would wrap.
    auto available = [&](std::uint32_t offset) -> std::uint32_t {
        return offset >= s.InputFileSize ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(s.InputFileSize - offset, UINT32_MAX));
    };
    if (!s.IsNE) s.CodeSize = std::min(s.CodeSize, available(s.CodeFileOffset));
    // The image may exceed the file by up to FFFFh bytes, so a 1000-byte file allows 66535.
    const std::uint64_t limit = s.InputFileSize + 0xFFFF;
    if (s.RawImageSize > limit) s.RawImageSize = static_cast<std::uint32_t>(limit);
}

// Allocates a zeroed buffer for the image plus 64 bytes; totals below 32768 use
// DetectionBufferSize instead. The old contents go, so whatever is needed from the file must be
// read again afterwards.
bool SizeFileBuffer(DisassemblyState& s, Host& host) {
    std::uint64_t size = static_cast<std::uint64_t>(s.RawImageSize) + 64;
    if (size < 32768) size = DetectionBufferSize;
    // Cleared first, so that a failed allocation leaves a size of 0 and not the previous one.
    s.FileBuffer = {};
    s.FileBufferSize = 0;
    try {
        s.FileBuffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        ShowMessage(host, "Error", "Cannot Allocate File Buffer Memory");
        return false;
    }
    s.FileBufferSize = static_cast<std::uint32_t>(size);
    return true;
}

// Picks the object treated as data. Without one named DATA or .data the last object serves, which
// for raw and LE input is the single object that also holds the code.
void FindDataObject(DisassemblyState& s, Format format) {
    if (format == Format::Ne) {
        FindNeDataSegments(s);
        s.DataRva = 0;
        return;
    }
    if (s.ObjectCount == 0) return;
    int data = FindPeObjectBeforeLast(s, {"DATA", ".data"});
    if (data < 0) data = s.ObjectCount - 1;
    const ObjectEntry& o = s.ObjectTable[data];
    s.DataSize = o.RawSize;
    s.DataFileOffset = o.RawOffset;
    if (format == Format::Pe) s.DataRva = o.Rva;
    else s.DataRva = s.IsComFile ? ComLoadAddress : s.CodeFileOffset;
}

// The section fields must be filled before ReadPeImports runs. A file without an import object is
// no failure.
bool ReadImportsAndExports(DisassemblyState& s, Host& host) {
    int imports = FindPeImportObject(s);
    if (imports >= 0) {
        const ObjectEntry& o = s.ObjectTable[imports];
        s.HasImportSection = true;
        s.ImportSectionSize = o.RawSize;
        s.ImportSectionOffset = o.RawOffset;
        s.ImportSectionRva = o.Rva;
        if (!ReadPeImports(s)) return false;
    }
    s.HasExports = FindPeObjectBeforeLast(s, {".edata"}) >= 0;
    // A directory size in the header counts as exports even when no object is named .edata.
    if (s.ExportDirectorySize != 0) {
        LocateExportRegion(s);
        if (!ReadPeExports(s, host)) return false;
        s.HasExports = true;
    }
    return true;
}

// Leaves a working file open for the header writer, either newly created or taken over from the
// project being opened. An earlier one is deleted first, and line counting restarts at 0.
bool OpenWorkingFile(DisassemblyState& s, Host& host) {
    host.Repaint();
    if (s.WorkingFile.Fd >= 0) DeleteWorkingFile(s);
    if (!s.LoadedFromProject) {
        CreateWorkingFile(s);
    } else {
        s.WorkingFile = std::move(s.ProjectWorkingFile);
        // The handle now belongs to WorkingFile; resetting the source keeps the two from referring
        // to one descriptor.
        s.ProjectWorkingFile = WorkingFileHandle{};
    }
    s.LineCount = 0;
    s.LastProgressLine = 0;
    if (s.WorkingFile.Fd >= 0) return true;
    host.Beep();
    ShowMessage(host, "Orlenix Message",
                "Load File Failed!\n\nCannot open files from Read Only Media such as CDROM or Write "
                "Protected Network Drives");
    s.FileBuffer = {};
    s.FileBufferSize = 0;
    return false;
}

// Ends the header part and marks where the code starts.
void WriteHeaderClosingLines(DisassemblyState& s) {
    WriteBlankLine(s);
    WriteBlankLine(s);
    // When a project is loaded, the existing CodeListingLine is kept.
    if (!s.LoadedFromProject) s.CodeListingLine = s.LineCount;
    WriteLine(s, "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
    if (!s.IsNE) {
        WriteLineF(s, "//********************** Start of Code in Object %s **************",
                   s.CodeObjectName.c_str());
        if (s.EntryPointRva == 0)
            WriteLine(s, "Program Entry Point Not Available");
        else
            WriteLineF(s, "Program Entry Point = %08X (%s File Offset:%08X)", s.EntryPointAddress,
                       s.InputTitle.c_str(), s.EntryPointFileOffset);
    } else if (s.EntrySegment[0] == 0) {
        // Segment 0 in the first entry stands for no entry point.
        WriteLine(s, "Program Entry Point Not Available");
    } else {
        WriteLineF(s, "Program Entry Point = %04lu:%04X", static_cast<unsigned long>(s.EntrySegment[0]),
                   s.EntryOffset[0]);
    }
    WriteBlankLine(s);
    WriteBlankLine(s);
}

} // namespace

bool IsComFileName(std::string_view path) {
    return path.find(".com") != std::string_view::npos || path.find(".COM") != std::string_view::npos;
}

// With headersOnly the result ends after the header lines: no offset is asked for and no code is
// walked.
bool AnalyseFile(DisassemblyState& s, Host& host, bool headersOnly) {
    host.StatusText("Allocating Memory");
    if (!ResetForLoad(s)) {
        ShowMessage(host, "Notice", "Could Not Allocate Memory");
        return false;
    }
    std::optional<Format> format = DetectFormat(s, host);
    if (!format) return false;
    switch (*format) {
    case Format::Pe:
        if (!ReadPeHeaders(s, host)) return false;
        break;
    case Format::Ne:
        if (!ReadNeTables(s, host)) return false;
        break;
    case Format::Le:
        if (!ReadLeTables(s, host)) return false;
        break;
    case Format::Raw: break;
    }
    // Checked again because the readers above have run since detection.
    if (!s.InputFile) return false;

    if (*format == Format::Ne) {
        if (!BuildNeObjects(s, host)) return false;
    } else if (*format == Format::Le) {
        std::uint32_t start = 0, size = 0;
        ComputeLeRegion(s, start, size);
        BuildSingleObject(s, host, start, size);
    } else if (*format == Format::Raw) {
        std::uint32_t start = 0;
        if (!headersOnly) {
            std::optional<std::uint32_t> offset = AskRawStartOffset(s, host);
            if (!offset) return false;
            start = *offset;
        } else if (IsComFileName(s.InputPath)) {
            s.IsComFile = true;
        }
        std::uint64_t fileSize = s.InputFileSize;
        // A 70000-byte COM file started at 100h gives 65435 - 256 = 65179 bytes of code.
        if (s.IsComFile && fileSize > ComCodeLimit) fileSize = ComCodeLimit;
        // A start offset past the COM limit leaves no code rather than a wrapped size.
        std::uint32_t size = start < fileSize ? static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSize - start, UINT32_MAX)) : 0;
        BuildSingleObject(s, host, start, size);
    }
    // Must precede both allocations below, which trust these sizes.
    CutSizesToFile(s);

    if (!SizeFileBuffer(s, host)) return false;
    if (!AllocateLineArrays(s, host, s.CodeSize + s.SecondCodeSize)) return false;
    StatusF(host, "Loading File %s", s.InputTitle);

    if (*format == Format::Pe || *format == Format::Ne) {
        // PE: the section table, found through SizeOfOptionalHeader as the reader found it.
        std::uint64_t at = 0xF8;
        // Both offsets count from the PE signature. With the header at 80h and an optional header
        // of E0h bytes, the table is at 80h + 18h + E0h = 178h.
        if (*format == Format::Pe && ReadInput(s, s.NewHeaderOffset + 0x14u, 2) == 2)
            at = s.NewHeaderOffset + 0x18u + BufferReader(s, 2).U16Or(0);
        if (ReadInput(s, at, 512) == 0) {
            ShowMessage(host, "Orlenix Message", "Can't Read Input File");
            return false;
        }
    }
    FindDataObject(s, *format);
    if (*format == Format::Pe && !ReadImportsAndExports(s, host)) return false;
    if (*format == Format::Ne && !ReadNeNames(s)) return false;

    if (!OpenWorkingFile(s, host)) return false;
    // Raw input shares the PE header writer through the default case.
    switch (*format) {
    case Format::Ne: WriteNeHeader(s); break;
    case Format::Le: WriteLeHeader(s); break;
    default: WritePeHeader(s); break;
    }
    WriteHeaderClosingLines(s);
    if (headersOnly) {
        FlushWorkingFile(s);
        return true;
    }

    bool walked;
    if (s.IsNE || s.Is16BitBinary) {
        // An NE file takes the 16-bit walk by its format, so the flag stays reserved for raw
        // binaries.
        if (s.IsNE) s.Is16BitBinary = false;
        walked = CodeWalk16(s, host);
    } else {
        walked = CodeWalk32(s, host);
    }
    // Recorded and flushed even when the walk returns false, so the lines written so far reach the
    // file.
    s.WalkEndAddress = s.Decode.Decoder.CurrentAddress;
    FlushWorkingFile(s);
    return walked;
}

} // namespace zorbix
