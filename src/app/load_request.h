#pragma once
// What one load is asked to do. The caller opens the input file (and tells of its own failure to);
// everything else the load needs from it comes in here, nothing through the state record or from
// the process (its current directory).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "listing/walk_plan.h"

namespace zorbix {

// A program load lists the code; a project load rebuilds the tables of a listing it already has.
enum class LoadMode : std::uint8_t { Full, HeadersOnly };

// Where the code of a raw binary (a file of no known format) starts and how it is decoded.
struct RawStart {
    std::uint32_t Offset = 0;
    bool SixteenBit = false;
};

struct LoadRequest {
    LoadMode Mode = LoadMode::Full;
    // The answer of the raw-binary dialog (or of the command line), asked before the load. A raw
    // binary loaded without one fails as a cancelled dialog does; other files ignore it.
    std::optional<RawStart> Raw;
    // Folders the working file may be made in, tried in order (a project's load makes none).
    std::vector<std::string> WorkingFileFolders;
    // Folders the 16-bit walk looks for system module files in, in order.
    std::vector<std::string> ModuleFolders;
    bool DemangleNames = true; // names beginning with "@" are demangled before they are kept
    // The flat walks add cross-reference blocks and function banners (the CrossReferences setting;
    // the batch tool's default); without, the classic listing.
    bool CrossReferences = false;
    // How the flat walk uses the cores (the program's environment gives it at its start).
    FlatWalkPlan WalkPlan;
};

// A full load from folder, as the Open command makes one for a file there: the working file in
// folder, else in the system's temporary folder when folder takes no files; system module files
// looked for in the Wine system folder, then in folder. An empty folder names none of these.
LoadRequest LoadFrom(const std::string& folder);

} // namespace zorbix
