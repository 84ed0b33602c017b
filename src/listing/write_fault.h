#pragma once
// For tests: makes writes of every working file past the given size fail like a full disk,
// so that the early stops and the messages of a full disk can be shown without one.
#include <cstdint>

namespace zorbix {

void FailWorkingFileWritesAfter(std::uint64_t bytes);
inline void StopFailingWorkingFileWrites() { FailWorkingFileWritesAfter(UINT64_MAX); }

} // namespace zorbix
