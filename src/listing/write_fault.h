#pragma once
// For tests: the sizes past which writes fail as on a full disk, so that the early stops of a
// walk and a failed save, with their messages, can be shown without a full disk. Each counts
// from the start of its own file, so one file of a save can fail while the other is written.
#include <cstdint>

namespace zorbix {

struct WriteFaults {
    std::uint64_t WorkingFile = UINT64_MAX;  // each working file the store makes
    std::uint64_t SavedText = UINT64_MAX;    // the text file of a save
    std::uint64_t SavedProject = UINT64_MAX; // the project file of a save
};

} // namespace zorbix
