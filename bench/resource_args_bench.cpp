// The resource id tracker on the large program's code: every instruction of its listing, as the
// walk decodes them, stepped through one tracker, against the time of the listing itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/analyse_file.h"
#include "app/state.h"
#include "base/quiet_host.h"
#include "large_program.h"
#include "listing/listing_reader.h"
#include "listing/resource_args.h"

namespace zorbix {
namespace {

struct Instructions {
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    std::vector<CodeStep> Steps;
    std::string Pool; // the texts one after another, as the walk has them at hand: in the cache
    std::vector<std::size_t> Starts;
    double ListingSeconds = 0;
    bool Ok = false;
};

// The code lines of the listing: address, instruction text and the import its reference names.
Instructions& Large() {
    static Instructions in = [] {
        Instructions in;
        const std::filesystem::path exe = bench::LargeProgram();
        QuietHost host;
        const auto start = std::chrono::steady_clock::now();
        if (!std::filesystem::exists(exe) || !OpenInputFile(in.State->Input, exe.string()) ||
            !AnalyseFile(*in.State, host, bench::LoadIn(exe.parent_path().string())))
            return in;
        in.ListingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ListingStore& st = in.State->Listing;
        LineBuffer buffer;
        std::string import;
        const std::string_view reference = "* Reference To: ";
        std::vector<std::uint64_t> addresses;
        for (std::uint32_t n = st.CodeListingLine; n < st.LineCount; ++n) {
            const std::string_view line = ReadLine(st, n, buffer);
            if (line.starts_with(reference)) {
                import = std::string(line.substr(reference.size(), line.find(',') - reference.size()));
                continue;
            }
            const std::size_t space = line.find(' ');
            if (line.size() < 2 || line[0] != ':' || space == std::string_view::npos) continue;
            const std::size_t text = line.find_first_not_of(' ', line.find(' ', space + 1));
            if (text == std::string_view::npos) continue;
            addresses.push_back(std::stoull(std::string(line.substr(1, space - 1)), nullptr, 16));
            in.Starts.push_back(in.Pool.size());
            in.Pool += line.substr(text);
            in.Starts.push_back(in.Pool.size());
            in.Pool += import;
            import.clear();
        }
        in.Starts.push_back(in.Pool.size());
        const std::string_view pool = in.Pool;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            const std::size_t* at = &in.Starts[2 * i];
            in.Steps.push_back({addresses[i], pool.substr(at[0], at[1] - at[0]), pool.substr(at[1], at[2] - at[1])});
        }
        in.Ok = true;
        return in;
    }();
    return in;
}

void TrackResourceArgsLargeProgram(benchmark::State& state) {
    Instructions& in = Large();
    if (!in.Ok) {
        state.SkipWithError("the large program could not be built or listed");
        return;
    }
    std::size_t hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ResourceArgTracker tracker(in.State->Image);
        std::vector<ResourceArgHit> found;
        for (const CodeStep& step : in.Steps)
            tracker.Step(step, found);
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    const double perIteration =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    state.counters["instructions"] = double(in.Steps.size());
    state.counters["hits"] = double(hits);
    state.counters["ns_per_instruction"] = perIteration * 1e9 / double(in.Steps.size());
    state.counters["percent_of_listing"] = 100.0 * perIteration / in.ListingSeconds;
}
BENCHMARK(TrackResourceArgsLargeProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zorbix
