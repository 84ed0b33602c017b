#include "listing/walk_plan.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>

namespace zorbix {

namespace {

// A positive number from the environment, at most limit; 0 when none is set.
unsigned long FromEnvironment(const char* name, unsigned long limit) {
    const char* text = std::getenv(name);
    if (!text) return 0;
    const long n = std::strtol(text, nullptr, 10);
    return n >= 1 ? std::min<unsigned long>(static_cast<unsigned long>(n), limit) : 0;
}

} // namespace

FlatWalkPlan WalkPlanFromEnvironment() {
    return {static_cast<unsigned>(FromEnvironment("ZORBIX_WALK_THREADS", 64)),
            static_cast<std::uint32_t>(FromEnvironment("ZORBIX_WALK_CHUNK_BYTES", 1u << 30))};
}

unsigned WalkThreads(const FlatWalkPlan& plan) {
    if (plan.Threads != 0) return plan.Threads;
    // On two cores the walking threads, the join and the file's writes crowd each other out;
    // past four walking threads the join is what the walk waits for, and more only add the
    // system's time for their fresh memory.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int count = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return count < 3 ? 1 : static_cast<unsigned>(std::min(count, 4));
}

} // namespace zorbix
