#pragma once
// Where the batch tool's listing goes: stdout, a regular file made by renaming the finished
// working file onto it, or a FIFO or device written where it stands.
#include <sys/types.h>

#include <optional>
#include <string>

#include "app/state.h"
#include "app/stderr_host.h"

namespace zorbix {

struct OutputTarget {
    std::string Path; // empty: stdout
    int Fd = -1;      // the descriptor written when the listing is not renamed onto Path
    bool Rename = false;
    // For a rename, Path's folder: the one place the working file may be made, so that the rename
    // never crosses file systems.
    std::string WorkingFileFolder;
};

// Gets the target of -o path (stdout when empty) ready before any work, so that a listing is
// never built for nothing. Nothing, after saying why, when the listing cannot go there.
std::optional<OutputTarget> PrepareOutputTarget(const DisassemblyState& s, StderrHost& host, const std::string& path);

// Puts the loaded listing at its target; a file made by rename gets fileMode. False, after
// saying why, when a write failed at any time or the target did not take the whole listing.
bool WriteListing(DisassemblyState& s, StderrHost& host, const OutputTarget& target, mode_t fileMode);

} // namespace zorbix
