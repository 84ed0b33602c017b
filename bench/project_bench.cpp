// Saving the listing of the large program beside cp on the same file, writing its project file,
// and opening the project to the first screen of rows, once with the listing as the walk wrote it
// and once with every line made longer (the same project size, three times the listing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/analyse_file.h"
#include "base/quiet_host.h"
#include "base/replacement_file.h"
#include "large_program.h"
#include "listing/listing_reader.h"
#include "output/open_project.h"
#include "output/project_file.h"
#include "output/save_listing.h"
#include "view/view_rows.h"

namespace zorbix {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t ExtraCharacters = 100;

fs::path Folder(const std::string& name) {
    const fs::path dir = fs::path(ZORBIX_BENCH_BINARY_DIR) / "projects" / name;
    fs::create_directories(dir);
    return dir;
}

double Seconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The large program's listing, walked once, in the working folder of the benchmarks.
struct Walked {
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    fs::path Program;
    bool Ok = false;
};

Walked& LargeListing() {
    static Walked w = [] {
        Walked w;
        const fs::path exe = bench::LargeProgram();
        if (!fs::exists(exe)) return w;
        w.Program = Folder("walked") / "large.exe";
        fs::copy_file(exe, w.Program, fs::copy_options::overwrite_existing);
        QuietHost host;
        w.Ok = OpenInputFile(w.State->Input, w.Program.string()) &&
               AnalyseFile(*w.State, host, bench::LoadIn(w.Program.parent_path().string()));
        return w;
    }();
    return w;
}

// The project of the walked listing, and the same project with every line ExtraCharacters
// longer in a folder of its own: written once.
fs::path ProjectOf(bool wide) {
    static const bool written = [] {
        Walked& w = LargeListing();
        QuietHost host;
        if (!w.Ok || !SaveListing(*w.State, host, (w.Program.parent_path() / "large.alf").string())) return false;
        const fs::path dir = Folder("wide");
        fs::copy_file(w.Program, dir / "large.exe", fs::copy_options::overwrite_existing);
        ListingStore& st = w.State->Listing;
        std::ofstream text(dir / "large.alf", std::ios::binary);
        const std::string padding(ExtraCharacters, '.');
        LineBuffer buffer;
        std::vector<std::uint8_t> sizes(st.LineSizes.begin(), st.LineSizes.end());
        for (std::uint32_t n = 0; n < st.LinesStored; ++n) {
            const std::string_view line = ReadLine(st, n, buffer);
            const std::size_t extra = std::min(ExtraCharacters, MaxLineLength - line.size());
            text << line << padding.substr(0, extra) << "\r\n";
            st.LineSizes[n] = static_cast<std::uint8_t>(line.size() + extra);
        }
        const std::vector<std::uint8_t> project = BuildProjectFile(*w.State);
        std::copy(sizes.begin(), sizes.end(), st.LineSizes.begin());
        std::ofstream(dir / "large.opj", std::ios::binary)
            .write(reinterpret_cast<const char*>(project.data()), static_cast<std::streamsize>(project.size()));
        return text.good();
    }();
    if (!written) return {};
    return (wide ? Folder("wide") : LargeListing().Program.parent_path()) / "large.opj";
}

// The save of text and project file beside cp of the text alone, both onto files that exist
// (replace:1) or onto new names. Replacing a file costs both alike: the file system writes the
// new data out before the old file goes.
void SaveListingBesideCp(benchmark::State& state) {
    Walked& w = LargeListing();
    if (!w.Ok) return state.SkipWithError("the large program could not be built or loaded");
    const bool replace = state.range(0) != 0;
    QuietHost host;
    const fs::path dir = Folder("saved");
    const fs::path text = dir / "large.alf", project = dir / "large.opj", copy = dir / "copy.alf";
    double saving = 0, copying = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!replace) {
            fs::remove(text);
            fs::remove(project);
            fs::remove(copy);
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!SaveListing(*w.State, host, text.string())) return state.SkipWithError("the save failed");
        saving += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        copying += Seconds("cp '" + text.string() + "' '" + copy.string() + "'");
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["listing_MB"] = static_cast<double>(w.State->Listing.WorkingFile.Size()) / 1e6;
    state.counters["save_ms"] = saving * 1e3 / runs;
    state.counters["cp_ms"] = copying * 1e3 / runs;
    state.counters["save_per_cp"] = copying > 0 ? saving / copying : 0;
}
BENCHMARK(SaveListingBesideCp)
    ->ArgName("replace")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void WriteProjectFile(benchmark::State& state) {
    Walked& w = LargeListing();
    if (!w.Ok) return state.SkipWithError("the large program could not be built or loaded");
    const std::string path = (Folder("saved") / "written.opj").string();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> project = BuildProjectFile(*w.State);
        ReplacementFile file(&w.State->Listing.Removals);
        TargetProblem problem;
        if (!file.Create(path, problem) || !file.WriteAt(project.data(), project.size(), 0) || !file.Commit())
            return state.SkipWithError("the project file could not be written");
        bytes = project.size();
    }
    state.counters["lines"] = w.State->Listing.LineCount;
    state.counters["project_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(WriteProjectFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open to the first screen: the headers analysed, the project read and checked, the rows of a
// 1280 x 1024 screen built.
void OpenProjectToFirstScreen(benchmark::State& state) {
    const fs::path project = ProjectOf(state.range(0) != 0);
    if (project.empty()) return state.SkipWithError("the large program could not be built or saved");
    QuietHost host;
    std::uint64_t listingBytes = 0;
    for (auto _ : state) {
        auto s = std::make_unique<DisassemblyState>();
        if (!OpenProjectFile(*s, host, project.string())) return state.SkipWithError("the project did not open");
        s->View.LinesPerScreen = 1024 / 14;
        s->View.ListingShown = true;
        ViewSlice slice;
        BuildRows(s->View, s->Listing, slice);
        benchmark::DoNotOptimize(slice.Rows.data());
        listingBytes = s->Listing.WorkingFile.Size();
        state.PauseTiming();
        ReleaseAll(*s);
        s.reset();
        state.ResumeTiming();
    }
    state.counters["listing_MB"] = static_cast<double>(listingBytes) / 1e6;
    state.counters["project_MB"] = static_cast<double>(fs::file_size(project)) / 1e6;
}
BENCHMARK(OpenProjectToFirstScreen)->ArgName("wide")->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zorbix
