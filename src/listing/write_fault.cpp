/*
 * Keeps one write limit per saved file, indexed by the SavedFile value; relaxed order is enough
 * because each limit stands alone.
 */
#include "listing/write_fault.h"

#include <atomic>

namespace zorbix {

namespace {

std::atomic<std::uint64_t> SavedFileLimits[2] = {UINT64_MAX, UINT64_MAX};

} // namespace

void FailSavedFileWritesAfter(SavedFile file, std::uint64_t bytes) {
    SavedFileLimits[static_cast<int>(file)].store(bytes, std::memory_order_relaxed);
}

std::uint64_t SavedFileWriteLimit(SavedFile file) {
    return SavedFileLimits[static_cast<int>(file)].load(std::memory_order_relaxed);
}

} // namespace zorbix
