// The batch tool as a whole process, as a user runs it: `zorbix-dasm -o FILE` on a MinGW-built
// program of about 1 MB of code and on the large one, side by side in every iteration with the
// tool as it was before (the build named by ZORBIX_BASELINE_DASM, when set) and with GNU objdump
// on the same file. Each row gives the user, system and wall times of one run of each, in ms.
// The kernel splits a process's time into user and system by the clock ticks (4 ms here) that
// find it in either, so the tool runs many times per iteration and objdump once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "large_program.h"

namespace zorbix {
namespace {

struct Times {
    double User = 0, System = 0, Wall = 0; // seconds, summed over the runs
    bool Failed = false;
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Runs argv with stdout on out and stderr discarded; adds its times.
void RunProcess(const std::vector<std::string>& argv, int out, Times& times) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (::dup2(out, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(126);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    times.Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.User += Seconds(usage.ru_utime);
    times.System += Seconds(usage.ru_stime);
    times.Failed = times.Failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

// Runs argv with stdout into a pipe that a thread of ours drains.
void RunIntoPipe(const std::vector<std::string>& argv, Times& times) {
    int ends[2];
    if (::pipe(ends) != 0) {
        times.Failed = true;
        return;
    }
    std::thread drain([reader = ends[0]] {
        char block[1 << 16];
        while (::read(reader, block, sizeof block) > 0) {
        }
    });
    RunProcess(argv, ends[1], times);
    ::close(ends[1]);
    drain.join();
    ::close(ends[0]);
}

void Report(benchmark::State& state, const std::string& name, const Times& t, int repeats) {
    const double runs = double(state.iterations()) * repeats;
    state.counters[name + "_user_ms"] = t.User * 1e3 / runs;
    state.counters[name + "_sys_ms"] = t.System * 1e3 / runs;
    state.counters[name + "_wall_ms"] = t.Wall * 1e3 / runs;
}

const char* Baseline() { return std::getenv("ZORBIX_BASELINE_DASM"); }

std::filesystem::path ProgramOrSkip(benchmark::State& state, bool mid) {
    const std::filesystem::path exe = mid ? bench::MidProgram() : bench::LargeProgram();
    if (!std::filesystem::exists(exe))
        state.SkipWithError("the program could not be built (is i686-w64-mingw32-gcc installed?)");
    if (!Baseline()) state.SetLabel("no before rows: set ZORBIX_BASELINE_DASM to the earlier build");
    return exe;
}

// The tool runs repeats times an iteration (both builds, turn about), objdump once.
void BatchToolIntoFile(benchmark::State& state, bool mid, int repeats) {
    const std::filesystem::path exe = ProgramOrSkip(state, mid);
    if (!std::filesystem::exists(exe)) return;
    const std::string target = (std::filesystem::path(ZORBIX_BENCH_BINARY_DIR) / "listing.alf").string();
    const int null = ::open("/dev/null", O_WRONLY);
    Times before, after, objdump;
    for (auto _ : state) {
        for (int r = 0; r < repeats; ++r) {
            // A fresh target each time: the runs compare making the listing, not replacing one.
            if (Baseline()) {
                std::filesystem::remove(target);
                RunProcess({Baseline(), "-o", target, exe.string()}, null, before);
            }
            std::filesystem::remove(target);
            RunProcess({ZORBIX_DASM_PATH, "-o", target, exe.string()}, null, after);
        }
        RunProcess({"objdump", "-d", "-M", "intel", exe.string()}, null, objdump);
    }
    ::close(null);
    std::filesystem::remove(target);
    if (before.Failed || after.Failed || objdump.Failed) state.SkipWithError("a run failed");
    if (Baseline()) Report(state, "before", before, repeats);
    Report(state, "after", after, repeats);
    Report(state, "objdump", objdump, 1);
    if (Baseline()) state.counters["sys_after_per_before"] = after.System / before.System;
    state.counters["x_faster_than_objdump"] = objdump.Wall / (after.Wall / repeats);
}
BENCHMARK_CAPTURE(BatchToolIntoFile, program_1MB_code, true, 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BatchToolIntoFile, large_program, false, 8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The listing on stdout into a pipe, as in `zorbix-dasm prog.exe | grep ...`.
void BatchToolIntoPipe(benchmark::State& state, bool mid) {
    const std::filesystem::path exe = ProgramOrSkip(state, mid);
    if (!std::filesystem::exists(exe)) return;
    Times before, after;
    for (auto _ : state) {
        if (Baseline()) RunIntoPipe({Baseline(), exe.string()}, before);
        RunIntoPipe({ZORBIX_DASM_PATH, exe.string()}, after);
    }
    if (before.Failed || after.Failed) state.SkipWithError("a run failed");
    if (Baseline()) Report(state, "before", before, 1);
    Report(state, "after", after, 1);
    if (Baseline()) state.counters["sys_after_per_before"] = after.System / before.System;
}
BENCHMARK_CAPTURE(BatchToolIntoPipe, large_program, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

} // namespace
} // namespace zorbix
