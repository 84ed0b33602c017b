#pragma once
// For tests: makes writes of the saved files past the given size fail like a full disk, so that
// a failed save and its messages can be shown without one. The files of a save have a limit
// each, counted from the start of each file, so one can fail while the other is written.
#include <cstdint>

namespace zorbix {

enum class SavedFile : std::uint8_t { Text, Project };
void FailSavedFileWritesAfter(SavedFile file, std::uint64_t bytes);
// How far writes to the file may reach; UINT64_MAX while no fault is set.
std::uint64_t SavedFileWriteLimit(SavedFile file);
inline void StopFailingSavedFileWrites() {
    FailSavedFileWritesAfter(SavedFile::Text, UINT64_MAX);
    FailSavedFileWritesAfter(SavedFile::Project, UINT64_MAX);
}

} // namespace zorbix
