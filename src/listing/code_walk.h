#pragma once
// The code walks write the assembly code listing after the header: CodeWalk32 for PE, LE and
// 32-bit raw code, CodeWalk64 for PE32+ images, CodeWalk16 for NE files and 16-bit raw code.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/function_names.h"
#include "analysis/image_tables.h"
#include "analysis/input_file.h"
#include "base/capacities.h"
#include "base/host.h"
#include "decoder/decode_context.h"
#include "listing/listing_store.h"
#include "listing/string_refs.h"
#include "listing/walk_plan.h"
#include "listing/walk_state.h"

namespace zorbix {

// The records a walk reads and fills.
struct WalkRecords {
    InputData& Input;
    ImageTables& Image;
    DecodeContext& Decode;
    ListingStore& Listing;
    WalkState& Walk;
    StringRefTable& Strings;
};

// What the 16-bit walk finds besides the listing, for the load to keep: the functions that the
// relocation records import, by module of the import table (index 0 for module 1), and the
// number of segments it walked (for raw code, its 64 KB pieces).
struct SegmentWalkFinds {
    std::array<std::vector<ImportedFunction>, MaxImportModules> ImportedFunctions;
    std::uint16_t SegmentCount = 0;
};

// What a flat walk adds to the classic listing when asked: the cross-reference blocks (a first
// pass over the code gathers the transfers), and the banners of the functions names gives.
struct WalkAdditions {
    bool CrossReferences = false;
    const FunctionNames* Names = nullptr;
};

// False when the walk failed. CodeWalk64 walks the 64-bit code of a PE32+ image: addresses are
// RVAs, printed with ImageBase64 added. Code of some megabytes is walked in chunks on several
// threads as the plan says.
bool CodeWalk32(WalkRecords& s, Host& host, const FlatWalkPlan& plan, const WalkAdditions& add = {});
bool CodeWalk64(WalkRecords& s, Host& host, const FlatWalkPlan& plan, const WalkAdditions& add = {});
// None when the walk failed. The names of functions imported by ordinal come from the system
// module files in moduleFolders.
std::optional<SegmentWalkFinds> CodeWalk16(WalkRecords& s, Host& host, const std::vector<std::string>& moduleFolders);

// For a listing that no walk of this run made (a project's, whose line arrays are rebuilt): the
// fields a walk leaves behind for navigation and the hex displays, from the headers and, where
// the walk's course decided them, from the listing's address lines. 16-bit listings keep no such
// field beyond what the project stores (code location, segment lines).
void RestoreWalkFields(WalkRecords& s);

} // namespace zorbix
