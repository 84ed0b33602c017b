// The load step: detect, read, write the header, walk; the one place where the readers'
// failures become what the user is told.
#include "app/analyse_file.h"

#include <cstdio>
#include <new>
#include <optional>

#include "analysis/detect.h"
#include "analysis/function_names.h"
#include "analysis/le_reader.h"
#include "analysis/ne_reader.h"
#include "analysis/pe_machine.h"
#include "analysis/pe_reader.h"
#include "analysis/resources.h"
#include "listing/code_walk.h"
#include "listing/listing_header.h"
#include "listing/resource_header.h"
#include "view/navigation.h"

namespace zorbix {

namespace {

// Ties a reason to the message box shown for it, with a beep first where Beep is set.
struct FailureMessage {
    ReadFailure Reason;
    const char* Title;
    const char* Text;
    bool Beep;
};

constexpr FailureMessage FailureMessages[] = {
    {ReadFailure::EmptyFile, "Orlenix Message", "This File Is Empty, Which Cannot Be Disassembled", false},
    {ReadFailure::FileCannotBeRead, "Orlenix Message", "File Cannot Be Read", false},
    {ReadFailure::PeNoObjects, "Orlenix Message", "This PE File Has No Objects, Which Cannot Be Disassembled", false},
    {ReadFailure::PeObjectTableOutside, "Orlenix Message",
     "The Object Table of This PE File Lies Past the End of the File, Which Cannot Be Disassembled", false},
    {ReadFailure::PeImportsCannotBeRead, "Orlenix Message", "The Imports of This PE File Cannot Be Read", false},
    {ReadFailure::ExportsOutside, "Orlenix Message",
     "The Export Directory of This PE File Lies Outside the Data of Its Objects", false},
    {ReadFailure::ExportsCutShort, "Orlenix Message",
     "The Export Directory of This PE File Is Cut Short by the End of Its Object", false},
    {ReadFailure::NeCannotBeRead, "Orlenix Message", "NE File Cannot Be Read", false},
    {ReadFailure::NeZeroSegments, "Orlenix Message", "This 16 Bit Windows NE File has zero Segments", true},
    {ReadFailure::LeCannotBeRead, "Orlenix Message", "LE File Cannot Be Read", false},
    {ReadFailure::NoExportDllName, "Error", "Could Not Find Export DLL Name", false},
    {ReadFailure::CannotReadInputFile, "Orlenix Message", "Can't Read Input File", false},
};

// A 64-bit image of code other than x86-64: its processor named.
std::string Pe32PlusText(std::uint16_t machine) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "This 64 Bit PE32+ File Is Built for %s (Machine %04Xh): Only PE32+ Files of x86-64 Code Can Be "
                  "Disassembled",
                  MachineProcessorText(machine).c_str(), machine);
    return text;
}

// True when the reader read the file; otherwise tells the user why not, of the file named.
bool Read(Host& host, ReadFailure failure, const InputData& input, const ImageTables& image) {
    if (failure == ReadFailure::None) return true;
    if (failure == ReadFailure::Pe32Plus)
        host.Failure("Orlenix Message", Pe32PlusText(image.Machine), input.InputPath, {});
    for (const FailureMessage& m : FailureMessages) {
        if (m.Reason != failure) continue;
        if (m.Beep) host.Beep();
        host.Failure(m.Title, m.Text, input.InputPath, {});
    }
    return false;
}

// A PE image for another processor still loads: its tables are right, only its code is not x86.
void TellForeignMachine(Host& host, std::uint16_t machine) {
    // snprintf cuts the text to the buffer and ends it with a zero, so a longer processor name
    // could shorten the message but not overrun the array.
    char text[256];
    std::snprintf(text, sizeof text,
                  "This PE File Is Built for %s (Machine %04Xh), Not for x86.\n\nIts Header, Objects, "
                  "Imports and Exports Are Listed as Usual; Its Code Is Listed as x86 Code.",
                  MachineProcessorText(machine).c_str(), machine);
    ShowMessage(host, "Orlenix Message", text);
}

// The format must hold exactly one %s, which takes arg. Text beyond 511 characters is cut.
void StatusF(Host& host, const char* format, const std::string& arg) {
    char text[512];
    std::snprintf(text, sizeof text, format, arg.c_str());
    host.StatusText(text);
}

// The objects of formats without a section table: NE segments, the LE region, raw code.
bool BuildObjects(DisassemblyState& s, Host& host, FileFormat format, const std::optional<RawStart>& raw) {
    if (format == FileFormat::Pe) return true;
    if (format == FileFormat::Ne) {
        host.Repaint();
        BuildNeObjects(s.Input, s.Image);
    } else if (format == FileFormat::Le) {
        std::uint32_t start = 0, size = 0;
        ComputeLeRegion(s.Input, s.Image, start, size);
        host.Repaint();
        BuildSingleObject(s.Image, start, size);
    } else {
        if (!raw) return false;
        s.Image.IsComFile = IsComFileName(s.Input.InputPath);
        s.Image.Is16BitBinary = raw->SixteenBit;
        host.Repaint();
        BuildSingleObject(s.Image, raw->Offset, RawCodeSize(s.Input, s.Image, raw->Offset));
    }
    return true;
}

// Code past what a walk can take is not listed; the user hears how much.
void TellCodeCut(Host& host, std::uint64_t past) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "The Code of This File Is Larger Than a Listing Can Hold: the %llu Bytes Past Its First %lu Bytes "
                  "Are Not Disassembled",
                  static_cast<unsigned long long>(past), static_cast<unsigned long>(MaxCodeBytes));
    ShowMessage(host, "Orlenix Message", text);
}

bool SizeFileBuffer(DisassemblyState& s, Host& host) {
    std::uint64_t size = static_cast<std::uint64_t>(s.Image.RawImageSize) + 64;
    if (size < 32768) size = DetectionBufferSize;
    s.Input.FileBufferSize = 0;
    if (!s.Input.FileBuffer.Reset(size)) {
        ShowMessage(host, "Error", "Cannot Allocate File Buffer Memory");
        return false;
    }
    s.Input.FileBufferSize = size;
    return true;
}

// The code the walk decodes, mapped from the file (or read where it cannot be mapped).
bool OpenCode(DisassemblyState& s, Host& host) {
    if (OpenCodeRegion(s.Input, s.Image.CodeFileOffset, s.Image.RawImageSize)) return true;
    ShowMessage(host, "Error", "Cannot Allocate File Buffer Memory");
    return false;
}

// A file that changed while it was read (cut, lengthened, replaced in place) has no listing:
// what the load made of it shows bytes that are no longer there. True after telling the user.
bool TellChangedInput(const InputData& in, Host& host) {
    std::uint64_t now = 0;
    if (!InputChanged(in, now)) return false;
    char sizes[160];
    std::snprintf(sizes, sizeof sizes, ": It Held %llu Bytes When It Was Opened and Holds %llu Bytes Now",
                  static_cast<unsigned long long>(in.InputFileSize), static_cast<unsigned long long>(now));
    ShowMessage(host, "Orlenix Message", "File " + in.InputTitle + " Changed While It Was Read" + sizes);
    return true;
}

bool OpenWorkingFile(DisassemblyState& s, Host& host, const std::vector<std::string>& folders) {
    host.Repaint();
    ListingStore& st = s.Listing;
    if (st.WorkingFile.Fd() >= 0) DeleteWorkingFile(st);
    if (!st.LoadedFromProject) {
        CreateWorkingFile(st, folders);
    } else {
        st.WorkingFile = std::move(st.ProjectWorkingFile);
        st.ProjectWorkingFile = WorkingFileHandle{};
    }
    if (st.WorkingFile.Fd() >= 0) return true;
    host.Beep();
    ShowMessage(host, "Orlenix Message",
                "Load File Failed!\n\nCannot open files from Read Only Media such as CDROM or Write "
                "Protected Network Drives");
    s.Input.FileBuffer = {};
    s.Input.FileBufferSize = 0;
    return false;
}

void WriteHeader(DisassemblyState& s, FileFormat format) {
    switch (format) {
    case FileFormat::Ne:
        WriteNeHeader(s.Image, s.Input.InputTitle, s.Listing);
        break;
    case FileFormat::Le:
        WriteLeHeader(s.Image, s.Input.InputTitle, s.Listing);
        break;
    default:
        WritePeHeader(s.Image, s.Input.InputTitle, s.Listing);
        break;
    }
    WriteResourceHeader(s.Resources, s.Listing);
    WriteHeaderClosingLines(s.Image, s.Input.InputTitle, s.Listing);
}

// What the 16-bit walk found goes into the image's tables: the functions NE files import (the
// Imports list shows them) and the segments raw code was cut into.
void KeepSegmentWalkFinds(ImageTables& image, SegmentWalkFinds& finds) {
    for (std::size_t m = 0; m < finds.ImportedFunctions.size(); ++m) {
        ImportModule& module = image.ImportTable[m];
        module.Functions = std::move(finds.ImportedFunctions[m]);
        module.FunctionCount = static_cast<std::uint16_t>(module.Functions.size());
    }
    if (image.Is16BitBinary) image.ObjectCount = image.NeLastCodeSegment = finds.SegmentCount;
}

bool Walk(DisassemblyState& s, Host& host, const LoadRequest& request) {
    WalkRecords records{s.Input, s.Image, s.Decode, s.Listing, s.Walk, s.Strings};
    const WalkAdditions additions{request.CrossReferences, &s.Functions};
    bool walked;
    if (s.Image.IsNE || s.Image.Is16BitBinary) {
        if (s.Image.IsNE) s.Image.Is16BitBinary = false;
        std::optional<SegmentWalkFinds> finds = CodeWalk16(records, host, request.ModuleFolders);
        if (finds) KeepSegmentWalkFinds(s.Image, *finds);
        walked = finds.has_value();
    } else if (s.Listing.Kind == ListingKind::Flat64) {
        walked = CodeWalk64(records, host, request.WalkPlan, additions);
    } else {
        walked = CodeWalk32(records, host, request.WalkPlan, additions);
    }
    s.Listing.WalkEndAddress = s.Decode.Decoder.CurrentAddress;
    s.Navigation.GotoLocation = CodeStartLocation(s.Image, s.Walk);
    return walked;
}

bool Load(DisassemblyState& s, Host& host, const LoadRequest& request) {
    host.StatusText("Allocating Memory");
    if (!ResetForLoad(s)) {
        ShowMessage(host, "Notice", "Could Not Allocate Memory");
        return false;
    }
    s.Image.DemangleNames = request.DemangleNames;
    if (!s.Input.InputFile) return Read(host, ReadFailure::CannotReadInputFile, s.Input, s.Image);
    FileFormat format = FileFormat::Raw;
    if (!Read(host, DetectFormat(s.Input, s.Image, format), s.Input, s.Image)) return false;
    switch (format) {
    case FileFormat::Pe:
        if (!Read(host, ReadPeHeaders(s.Input, s.Image), s.Input, s.Image)) return false;
        if (IsForeignMachine(s.Image.Machine)) TellForeignMachine(host, s.Image.Machine);
        break;
    case FileFormat::Ne:
        if (!Read(host, ReadNeTables(s.Input, s.Image), s.Input, s.Image)) return false;
        break;
    case FileFormat::Le:
        if (!Read(host, ReadLeTables(s.Input, s.Image), s.Input, s.Image)) return false;
        break;
    case FileFormat::Raw:
        break;
    }
    if (!BuildObjects(s, host, format, request.Raw)) return false;
    if (const std::uint64_t past = CutSizesToFile(s.Input, s.Image); past != 0) TellCodeCut(host, past);
    s.Listing.Kind = KindOfListing(s.Image);

    if (!SizeFileBuffer(s, host)) return false;
    if (!AllocateLineArrays(s.Listing, host, std::uint64_t{s.Image.CodeSize} + s.Image.SecondCodeSize,
                            request.CrossReferences))
        return false;
    StatusF(host, "Loading File %s", s.Input.InputTitle);

    if (!Read(host, CheckTableReadable(s.Input, s.Image, format), s.Input, s.Image)) return false;
    FindDataObject(s.Image, format);
    if (format == FileFormat::Pe && !Read(host, ReadPeImportsAndExports(s.Input, s.Image), s.Input, s.Image))
        return false;
    if (format == FileFormat::Pe) ReadPeFunctionStarts(s.Input, s.Image);
    if (format == FileFormat::Ne) ReadNeNames(s.Input, s.Image);
    if (format == FileFormat::Pe) s.Resources = ReadPeResources(s.Input, s.Image);
    if (format == FileFormat::Pe && request.CrossReferences) s.Functions = ReadFunctionNames(s.Input, s.Image);
    if (format == FileFormat::Ne) s.Resources = ReadNeResources(s.Input, s.Image);

    if (!OpenWorkingFile(s, host, request.WorkingFileFolders)) return false;
    WriteHeader(s, format);
    const bool walked = request.Mode == LoadMode::HeadersOnly || (OpenCode(s, host) && Walk(s, host, request));
    FlushWorkingFile(s.Listing);
    s.Listing.WorkingFile.ReleaseReservedSpace();
    // The index never names lines that a failed write left out of the file.
    DropLostLines(s.Listing);
    return walked;
}

} // namespace

bool AnalyseFile(DisassemblyState& s, Host& host, const LoadRequest& request) {
    const bool loaded = Load(s, host, request);
    // The code region is the walk's alone: its pages go with it.
    s.Decode.Code = {};
    const bool changed = TellChangedInput(s.Input, host);
    s.Input.CodeRegion.Reset();
    return loaded && !changed;
}

} // namespace zorbix
