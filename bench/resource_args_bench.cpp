// The resource id tracker on the large programs' code (32- and 64-bit): every instruction of its listing, as the
// walk decodes them, stepped through one tracker, against the time of the listing itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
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

// The steps point into Pool, so Pool must not grow once they are complete. Moving the whole struct
// keeps the pointers valid, since a moved vector hands over its buffer.
struct Instructions {
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    std::vector<CodeStep> Steps;
    std::vector<std::uint8_t> Pool; // the bytes one after another, as the walk has them: in the code
    double ListingSeconds = 0;
    bool Ok = false;
};

// The import slot of a function of the image.
std::optional<std::uint64_t> SlotOf(const ImageTables& image, std::string_view name) {
    // A name imported from two modules yields the slot of the first in table order, since the
    // module is not compared.
    for (std::uint32_t m = 0; m < image.ImportModuleCount; ++m)
        for (const ImportedFunction& f : image.ImportTable[m].Functions)
            if (f.Name == name) return f.SlotAddress;
    return std::nullopt;
}

// The code lines of the listing: address, bytes and the import slot its reference names.
Instructions Listed(const std::filesystem::path& exe) {
    {
        Instructions in;
        QuietHost host;
        // The time covers opening the file and the whole load, not the parsing of the listing
        // below.
        const auto start = std::chrono::steady_clock::now();
        if (!std::filesystem::exists(exe) || !OpenInputFile(in.State->Input, exe.string()) ||
            !AnalyseFile(*in.State, host, bench::LoadIn(exe.parent_path().string())))
            return in;
        in.ListingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ListingStore& st = in.State->Listing;
        const ImageTables& image = in.State->Image;
        LineBuffer buffer;
        // Carries the slot from a reference line to the next code line; lines of other kinds in
        // between leave it alone.
        std::optional<std::uint64_t> slot;
        const std::string_view reference = "* Reference To: ";
        std::vector<std::size_t> starts;
        for (std::uint32_t n = st.CodeListingLine; n < st.LineCount; ++n) {
            const std::string_view line = ReadLine(st, n, buffer);
            if (line.starts_with(reference)) {
                // The name runs up to the first comma. Without one, npos less the 16 characters of
                // the prefix still exceeds the rest, so substr takes all of it.
                slot = SlotOf(image, line.substr(reference.size(), line.find(',') - reference.size()));
                continue;
            }
            const std::size_t space = line.find(' ');
            if (line.size() < 2 || line[0] != ':' || space == std::string_view::npos) continue;
            // In ":00401000 8B4508   mov" space is 9 and bytesEnd 16, so the loop below reads the
            // pairs at 10, 12 and 14: 8B, 45 and 08.
            const std::size_t bytesEnd = line.find(' ', space + 1);
            if (bytesEnd == std::string_view::npos) continue;
            const std::uint64_t address = std::stoull(std::string(line.substr(1, space - 1)), nullptr, 16);
            starts.push_back(in.Pool.size());
            for (std::size_t i = space + 1; i + 1 < bytesEnd; i += 2)
                in.Pool.push_back(static_cast<std::uint8_t>(std::stoul(std::string(line.substr(i, 2)), nullptr, 16)));
            // The address becomes an offset from the image base. Bytes and Length stay empty until
            // Pool has stopped growing, as a reallocation would leave earlier pointers dangling;
            // starts keeps offsets instead.
            in.Steps.push_back({address - image.ImageBase64, nullptr, 0, slot});
            slot.reset();
        }
        // One more start, the end of Pool, gives the last step its length too.
        starts.push_back(in.Pool.size());
        for (std::size_t i = 0; i < in.Steps.size(); ++i) {
            in.Steps[i].Bytes = in.Pool.data() + starts[i];
            in.Steps[i].Length = static_cast<std::uint32_t>(starts[i + 1] - starts[i]);
        }
        in.Ok = true;
        return in;
    }
}

// The first call loads both programs, whichever one is asked for, because both statics are
// initialised before the choice.
Instructions& Large(bool is64) {
    static Instructions large = Listed(bench::LargeProgram());
    static Instructions large64 = Listed(bench::LargeProgram64());
    return is64 ? large64 : large;
}

void TrackResourceArgs(benchmark::State& state, bool is64) {
    Instructions& in = Large(is64);
    if (!in.Ok) {
        state.SkipWithError("the large program could not be built or listed");
        return;
    }
    std::size_t hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A fresh tracker for each iteration starts without state from the last, and its setup is
        // part of the time.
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
    // Ten milliseconds over 2,000,000 instructions would be 5 ns each, and 0.5 percent of a
    // listing that took 2 seconds.
    state.counters["ns_per_instruction"] = perIteration * 1e9 / double(in.Steps.size());
    state.counters["percent_of_listing"] = 100.0 * perIteration / in.ListingSeconds;
}
void TrackResourceArgsLargeProgram(benchmark::State& state) { TrackResourceArgs(state, false); }
void TrackResourceArgsLargeProgram64(benchmark::State& state) { TrackResourceArgs(state, true); }
BENCHMARK(TrackResourceArgsLargeProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrackResourceArgsLargeProgram64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zorbix
