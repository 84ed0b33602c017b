// The program window keeps painting during a load by pumping events whenever the core reports
// status or progress. This measures the longest stretch of a load of the large program without
// such a report: the longest the window could go unpainted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "analysis/input_file.h"
#include "app/analyse_file.h"
#include "app/state.h"
#include "base/host.h"
#include "base/quiet_host.h"
#include "large_program.h"

namespace zorbix {
namespace {

using Clock = std::chrono::steady_clock;

// A host that notes the time of every call at which the window's host pumps events.
class PumpTimingHost : public QuietHost {
  public:
    void StatusText(std::string_view) override { Pump(); }
    void ProgressBegin() override { Pump(); }
    void ProgressSet(unsigned) override { Pump(); }

    void Start() { Last_ = Clock::now(); }
    // The gap from the last pump to the end of the load counts too.
    double LongestGapMs() {
        Pump();
        return Longest_;
    }

  private:
    void Pump() {
        const Clock::time_point now = Clock::now();
        Longest_ = std::max(Longest_, std::chrono::duration<double, std::milli>(now - Last_).count());
        Last_ = now;
    }
    Clock::time_point Last_;
    double Longest_ = 0;
};

void LongestGapBetweenPumpsDuringALoad(benchmark::State& state) {
    const std::filesystem::path exe = bench::LargeProgram();
    if (!std::filesystem::exists(exe)) {
        state.SkipWithError("the large program could not be built (is i686-w64-mingw32-gcc installed?)");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        auto s = std::make_unique<DisassemblyState>();
        PumpTimingHost host;
        host.Start();
        if (!OpenInputFile(s->Input, exe.string()) ||
            !AnalyseFile(*s, host, bench::LoadIn(exe.parent_path().string()))) {
            state.SkipWithError("the load failed");
            return;
        }
        longest = std::max(longest, host.LongestGapMs());
        ReleaseAll(*s);
    }
    state.counters["longest_gap_ms"] = longest;
}
BENCHMARK(LongestGapBetweenPumpsDuringALoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace zorbix
