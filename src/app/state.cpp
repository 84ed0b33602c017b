#include "app/state.h"

#include "view/listing_attach.h"

namespace zorbix {

bool ResetForLoad(DisassemblyState& s) {
    ResetViewForLoad(s.View);
    ResetNavigationForLoad(s.Navigation);
    ResetHexForLoad(s.Hex);
    s.Decode = DecodeContext{};
    s.Walk = WalkState{};
    s.Resources = ResourceSet{};
    s.Functions = FunctionNames{};
    ResetListingForLoad(s.Listing);
    return ResetImageForLoad(s.Image) && ResetStringRefs(s.Strings) && ResetFileBuffer(s.Input);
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
