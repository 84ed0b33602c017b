#pragma once
// How the flat walk uses the cores: how many threads walk chunks of the code, and how many bytes
// of code a chunk takes. The program reads it from its environment once, at its start, and
// passes it to each load; a test or a benchmark passes its own.
#include <cstdint>

namespace zorbix {

struct FlatWalkPlan {
    // 0: one per core the process may run on, at most 4, and 1 (the walk in order) below three
    // cores.
    unsigned Threads = 0;
    // 0: 64 KB, and only code of 2 MB or more is cut; any other size cuts code of any size.
    std::uint32_t ChunkBytes = 0;
};

// ZORBIX_WALK_THREADS (at most 64) and ZORBIX_WALK_CHUNK_BYTES (at most 2^30), where they hold
// a positive number; what they leave unset is 0.
FlatWalkPlan WalkPlanFromEnvironment();

// The threads the plan asks for, with 0 taken as the cores at hand say.
unsigned WalkThreads(const FlatWalkPlan& plan);

} // namespace zorbix
