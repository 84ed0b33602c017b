// The product's main job on a large real program: the full listing of a MinGW-built program
// with some megabytes of code, written to the working file, as 32-bit code and, built by the
// x86-64 compiler from the same source, as 64-bit code. GNU objdump disassembles the same files
// in the same run for comparison, and the batch tool is timed on the 32-bit one as a whole
// process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/analyse_file.h"
#include "app/state.h"
#include "base/host.h"
#include "base/quiet_host.h"
#include "large_program.h"

namespace zorbix {
namespace {

double Seconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// objdump's time on a file, measured once per file and run.
double ObjdumpSeconds(const std::filesystem::path& exe) {
    static std::map<std::filesystem::path, double> seconds;
    auto [it, added] = seconds.try_emplace(exe, 0.0);
    if (added) it->second = Seconds("objdump -d -M intel '" + exe.string() + "' >/dev/null");
    return it->second;
}

void WalkProgram(benchmark::State& state, const std::filesystem::path& exe, const char* compiler) {
    if (!std::filesystem::exists(exe)) {
        state.SkipWithError((std::string("the program could not be built (is ") + compiler + " installed?)").c_str());
        return;
    }
    const double objdump = ObjdumpSeconds(exe);
    QuietHost host;
    std::uint64_t codeBytes = 0, lines = 0, arrays = 0, buffer = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto s = std::make_unique<DisassemblyState>();
        if (!OpenInputFile(s->Input, exe.string()) ||
            !AnalyseFile(*s, host, bench::LoadIn(exe.parent_path().string()))) {
            state.SkipWithError("the load failed");
            return;
        }
        codeBytes = std::uint64_t{s->Image.CodeSize} + s->Image.SecondCodeSize;
        lines = s->Listing.LineCount;
        arrays = std::uint64_t{s->Listing.MaxLines} * 8; // the byte budget the line arrays were sized from
        buffer = s->Input.FileBufferSize;
        ReleaseAll(*s);
    }
    const double perIteration =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["code_bytes_per_s"] =
        benchmark::Counter(double(codeBytes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["lines_per_s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["code_MB"] = double(codeBytes) / 1e6;
    state.counters["arrays_plus_buffer_MB"] = double(arrays + buffer) / 1e6;
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["objdump_s"] = objdump;
    state.counters["x_faster_than_objdump"] = objdump > 0 ? objdump / perIteration : 0;
}

void WalkLargeProgram(benchmark::State& state) { WalkProgram(state, bench::LargeProgram(), "i686-w64-mingw32-gcc"); }
BENCHMARK(WalkLargeProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void WalkLargeProgram64(benchmark::State& state) {
    WalkProgram(state, bench::LargeProgram64(), "x86_64-w64-mingw32-gcc");
}
BENCHMARK(WalkLargeProgram64)->Unit(benchmark::kMillisecond)->UseRealTime();

// The batch tool as a whole process, with its own peak memory.
void BatchToolLargeProgram(benchmark::State& state) {
    const std::filesystem::path exe = bench::LargeProgram();
    if (!std::filesystem::exists(exe)) {
        state.SkipWithError("the large program could not be built");
        return;
    }
    long peakKb = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(ZORBIX_DASM_PATH, ZORBIX_DASM_PATH, "-o", "/dev/null", exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("zorbix-dasm failed");
            return;
        }
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    const double perRun =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    const double objdump = ObjdumpSeconds(exe);
    state.counters["peak_rss_MB"] = double(peakKb) / 1024.0;
    state.counters["objdump_s"] = objdump;
    state.counters["x_faster_than_objdump"] = objdump > 0 ? objdump / perRun : 0;
}
BENCHMARK(BatchToolLargeProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace zorbix
