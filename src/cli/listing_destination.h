#pragma once
// Where the batch tool's listing goes: stdout, a FIFO or device written where it stands, or a
// regular file made by renaming the finished working file onto it; checked before any work, so
// that a listing is never built for nothing.
#include <optional>
#include <string>

#include "app/state.h"
#include "app/stderr_host.h"
#include "base/output_target.h"

namespace zorbix {

struct ListingDestination {
    std::string Named; // as the messages name it: the path given, or "stdout"
    int Fd = -1;       // the descriptor written when the listing is not renamed onto a file
    // A regular file (or none yet): the working file, made in the target's folder so that the
    // rename never crosses file systems, is renamed onto it.
    std::optional<OutputTarget> Rename;
    std::string WorkingFileFolder;
};

// The folder of the working file of a listing that is not renamed: $TMPDIR, else /tmp.
std::string TemporaryFolder();

// Whether the working file can be made in folder; false, after saying why, when not.
bool WorkingFolderTakesFiles(StderrHost& host, const std::string& folder);

// Gets the destination of -o path (stdout when empty) ready. Nothing, after saying why, when the
// listing cannot go there.
std::optional<ListingDestination> PrepareListingDestination(const DisassemblyState& s, StderrHost& host,
                                                            const std::string& path);

// Puts the loaded listing at its destination; a file made by rename gets the mode, owner and
// group of the file it replaces, or the mode of a new file. False, after saying why, when a write
// failed at any time or the destination did not take the whole listing.
bool WriteListing(DisassemblyState& s, StderrHost& host, const ListingDestination& destination);

} // namespace zorbix
