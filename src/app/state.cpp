#include "app/state.h"

#include <new>

namespace zorbix {

bool ResetForLoad(DisassemblyState& s) {
    s.View.TopLineText.clear();
    s.View.SearchLine = 0;
    // Everything that describes a file starts clean, so no trace of the previous load survives
    // a partial fill; the demangling stays.
    const bool demangle = s.Image.DemangleNames;
    s.Image = ImageTables{};
    s.Image.DemangleNames = demangle;
    s.Walk.SystemModuleNames = {};
    s.Walk.SystemModuleNamesOwner = -1;
    s.Walk.LeObjectBannerDone = {};
    s.Walk.SegmentFirstLine = {};
    s.Walk.SegmentLastLine = {};
    s.Walk.SegmentLength = {};
    s.Strings.StringRefCount = 0;
    s.Strings.StringPoolUsed = 0;
    ResetListingForLoad(s.Listing);
    s.Decode = DecodeContext{};
    if (!s.Strings.StringPool.Reset(StringPoolSize) || !s.Strings.StringOffsets.Reset(MaxStringRefs)) return false;
    if (!s.Input.FileBuffer.Reset(DetectionBufferSize)) return false;
    s.Input.FileBufferSize = DetectionBufferSize;
    try {
        s.Image.ExportNames.assign(MaxExports, std::string());
        s.Image.ExportAddresses.assign(MaxExports, 0);
        s.Image.ExportOrdinals.assign(MaxExports, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ReleaseAll(DisassemblyState& s) {
    s.Listing.WorkingFile.Reset();
    s.Input.InputFile.reset();
    s.Listing.ProjectWorkingFile.Reset();
    s.Input.FileBuffer = {};
    s.Input.FileBufferSize = 0;
    s.Walk.RelocationBuffer = {};
    s.Listing.LineIndex = {};
    s.Listing.LineSizes = {};
    s.Listing.LineColours = {};
    s.Strings.StringPool = {};
    s.Strings.StringOffsets = {};
    s.Image.ExportNames = {};
    s.Image.ExportAddresses = {};
    s.Image.ExportOrdinals = {};
}

} // namespace zorbix
