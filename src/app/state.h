#pragma once
// The one record of everything the system knows about the loaded file and its listing: one
// sub-record per subsystem, each defined where its subsystem lives. Functions below this level
// take the sub-records they need.
#include "analysis/function_names.h"
#include "analysis/image_tables.h"
#include "analysis/input_file.h"
#include "analysis/resources.h"
#include "app/settings.h"
#include "decoder/decode_context.h"
#include "listing/listing_store.h"
#include "listing/string_refs.h"
#include "listing/walk_state.h"
#include "view/help_state.h"
#include "view/hex_state.h"
#include "view/navigation_state.h"
#include "view/view_state.h"

namespace zorbix {

struct DisassemblyState {
    InputData Input;
    ImageTables Image;
    ResourceSet Resources;   // read by every load, a project's too
    FunctionNames Functions; // a PE image's function names, read by a load with cross-references
    DecodeContext Decode;    // the decoder's state and the code it reads, set by each walk
    ListingStore Listing;
    WalkState Walk;
    StringRefTable Strings;
    ViewState View;
    NavigationState Navigation; // jumps and calls, text search, the reference lists
    HexState Hex;
    HelpState Help;
    SettingsRecord Settings;
};

// Makes way for the next file: every sub-record cleared by its own reset, the work areas
// allocated afresh. What the settings hold stays, and so do the windows open, whose closers close
// them. False when an allocation fails.
bool ResetForLoad(DisassemblyState& s);

// Closes every file, deletes the working file unless a project owns it, releases the buffers.
void ReleaseAll(DisassemblyState& s);

} // namespace zorbix
