#include "app/state.h"

#include <new>

#include "listing/listing_store.h"

namespace zorbix {

void SetCut(std::string& field, std::string_view text, std::size_t maxLength) {
    field.assign(text.substr(0, maxLength));
}

bool ResetForLoad(DisassemblyState& s) {
    s.TopLineText.clear();
    s.IsLE = s.IsNE = s.IsComFile = s.Is16BitBinary = s.IsSingleObject = false;
    s.SearchLine = 0;
    for (ImportModule& m : s.ImportTable) {
        m.FunctionCount = 0;
        m.Functions.clear();
        m.Name.clear();
    }
    s.ExportCount = 0;
    s.ImportModuleCount = 0;
    s.SystemModuleBuffer = {};
    s.SystemModuleNames = {};
    s.SystemModuleNamesOwner = -1;
    // Everything else that describes a file starts clean too, so no trace of the previous
    // load survives a partial fill.
    s.ObjectCount = 0;
    for (ObjectEntry& o : s.ObjectTable) o = ObjectEntry{};
    s.ImageBase = s.BaseOfCode = s.BaseOfData = s.SizeOfImage = s.SizeOfInitializedData = 0;
    s.EntryPointRva = s.ExportDirectoryRva = s.ExportDirectorySize = s.ImportDirectoryRva = 0;
    s.RawImageSize = 0;
    s.NewHeaderOffset = 0;
    s.CodeObjectName.clear();
    s.CodeSize = s.CodeFileOffset = s.CodeRva = 0;
    s.HasSecondCodeObject = false;
    s.SecondCodeObjectName.clear();
    s.SecondCodeSize = s.SecondCodeRva = 0;
    s.EntryPointAddress = s.EntryPointFileOffset = 0;
    s.DataSize = s.DataFileOffset = s.DataRva = 0;
    s.HasImportSection = false;
    s.ImportSectionSize = s.ImportSectionOffset = s.ImportSectionRva = 0;
    s.HasExports = false;
    s.ExportRegionSize = s.ExportRegionOffset = s.ExportRegionRva = 0;
    s.ExportModuleName.clear();
    s.HighestExportOrdinal = 0;
    s.NeHeader = {};
    s.SegmentTable = {};
    s.NeCodeSegmentCount = s.NeDataSegmentCount = s.NeLastCodeSegment = 0;
    s.ModuleNameOffsets = {};
    s.EntrySegment = {};
    s.EntryOffset = {};
    s.EntryFlags = {};
    s.EntryType = {};
    s.EntryCount = 1;
    s.ResidentNameCount = s.NonresidentNameCount = 0;
    s.DataSegmentCount = 0;
    s.DataSegmentNumbers = {};
    s.LeHeader = {};
    s.LeObjectTable = {};
    s.LeObjectCount = 0;
    s.LeObjectDataOffset = {};
    s.LeObjectBannerDone = {};
    s.StringRefCount = 0;
    s.StringPoolUsed = 0;
    s.EntryPointLine = 0;
    s.EntryPointLineKnown = false;
    s.WalkEndAddress = 0;
    s.SegmentFirstLine = {};
    s.SegmentLastLine = {};
    s.Decode = DecodeContext{};
    try {
        s.StringPool.assign(StringPoolSize, 0);
        s.StringOffsets.assign(MaxStringRefs, 0);
        s.FileBuffer.assign(DetectionBufferSize, 0);
        s.FileBufferSize = DetectionBufferSize;
        s.ExportNames.assign(MaxExports, std::string());
        s.ExportAddresses.assign(MaxExports, 0);
        s.ExportOrdinals.assign(MaxExports, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ReleaseAll(DisassemblyState& s) {
    DiscardWorkingFile(s.WorkingFile);
    s.InputFile.reset();
    DiscardWorkingFile(s.ProjectWorkingFile);
    s.FileBuffer = {};
    s.FileBufferSize = 0;
    s.RelocationBuffer = {};
    s.LineIndex = {};
    s.LineSizes = {};
    s.LineColours = {};
    s.StringPool = {};
    s.StringOffsets = {};
    s.ExportNames = {};
    s.ExportAddresses = {};
    s.ExportOrdinals = {};
    s.SystemModuleBuffer = {};
}

} // namespace zorbix
