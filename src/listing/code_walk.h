#pragma once
// The code walks write the assembly code listing after the header: CodeWalk32 for PE, LE and
// 32-bit raw code, CodeWalk64 for PE32+ images, CodeWalk16 for NE files and 16-bit raw code.
#include "analysis/image_tables.h"
#include "analysis/input_file.h"
#include "base/host.h"
#include "decoder/decode_context.h"
#include "listing/listing_store.h"
#include "listing/string_refs.h"
#include "listing/walk_state.h"

namespace zorbix {

// The records a walk reads and fills. The 16-bit walk adds the functions it finds imported to
// the image's import table.
struct WalkRecords {
    InputData& Input;
    ImageTables& Image;
    DecodeContext& Decode;
    ListingStore& Listing;
    WalkState& Walk;
    StringRefTable& Strings;
};

// False when the walk failed. CodeWalk64 walks the 64-bit code of a PE32+ image: addresses are
// RVAs, printed with ImageBase64 added.
bool CodeWalk32(WalkRecords& s, Host& host);
bool CodeWalk64(WalkRecords& s, Host& host);
bool CodeWalk16(WalkRecords& s, Host& host);

// For a listing that no walk of this run made (a project's, whose line arrays are rebuilt): the
// fields a walk leaves behind for navigation and the hex displays, from the headers and, where
// the walk's course decided them, from the listing's address lines. 16-bit listings keep no such
// field beyond what the project stores (code location, segment lines).
void RestoreWalkFields(WalkRecords& s);

} // namespace zorbix
