// The flat walk's plan as the program's environment gives it, and the threads a plan asks for.
#include "listing/walk_plan.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <optional>

namespace zorbix {
namespace {

void SetOrClear(const char* name, const char* value) {
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

TEST(WalkPlan, TheEnvironmentGivesPositiveNumbersWithinTheirLimits) {
    struct Case {
        const char* Threads;
        const char* ChunkBytes;
        FlatWalkPlan Plan;
    };
    const Case cases[] = {
        {nullptr, nullptr, {0, 0}},
        {"3", "4096", {3, 4096}},
        {"1", "1", {1, 1}},
        {"0", "-5", {0, 0}},
        {"many", "", {0, 0}},
        {"1000", "99999999999", {64, 1u << 30}},
        {"2 threads", "65536 bytes", {2, 65536}},
    };
    for (const Case& c : cases) {
        SetOrClear("ZORBIX_WALK_THREADS", c.Threads);
        SetOrClear("ZORBIX_WALK_CHUNK_BYTES", c.ChunkBytes);
        const FlatWalkPlan plan = WalkPlanFromEnvironment();
        EXPECT_EQ(plan.Threads, c.Plan.Threads) << (c.Threads ? c.Threads : "unset");
        EXPECT_EQ(plan.ChunkBytes, c.Plan.ChunkBytes) << (c.ChunkBytes ? c.ChunkBytes : "unset");
    }
    ::unsetenv("ZORBIX_WALK_THREADS");
    ::unsetenv("ZORBIX_WALK_CHUNK_BYTES");
}

// A count asked for stands; else one thread per core the process may run on, at most four, and
// the walk in order below three cores.
TEST(WalkPlan, ThreadsFollowTheCoresAtHandUnlessACountIsAskedFor) {
    EXPECT_EQ(WalkThreads({7, 0}), 7u);
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 5; ++cpu)
        if (CPU_ISSET(cpu, &all)) cores.push_back(cpu);
    for (std::size_t count = 1; count <= cores.size(); ++count) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < count; ++i)
            CPU_SET(cores[i], &some);
        ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
        const unsigned expected = count < 3 ? 1 : static_cast<unsigned>(std::min<std::size_t>(count, 4));
        EXPECT_EQ(WalkThreads({}), expected) << count << " cores";
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

} // namespace
} // namespace zorbix
