// Reading and decoding the resources of a program with 10,000 strings and 200 dialogs: a
// generated .rc file, compiled by windres and linked into a small MinGW program once; then the
// tree read and every string table and dialog decoded from the file, and the listing's section
// written from what was decoded.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "analysis/resources.h"
#include "app/analyse_file.h"
#include "app/state.h"
#include "base/quiet_host.h"
#include "listing/resource_header.h"

namespace zorbix {
namespace {

namespace fs = std::filesystem;

constexpr int Strings = 10000;
constexpr int Dialogs = 200;
constexpr int ControlsPerDialog = 12;

// String ids run from 1 to 10000. Windows resources keep strings in blocks of 16 ids, id / 16 + 1
// naming the block, so these fill blocks 1 to 626.
void WriteRc(const fs::path& path) {
    std::ofstream rc(path);
    rc << "#include <windows.h>\nSTRINGTABLE\nBEGIN\n";
    for (int i = 1; i <= Strings; ++i)
        rc << "    " << i << " \"Message number " << i << " of the generated program, some words long\"\n";
    rc << "END\n";
    // Each kind ends just before the control's id, so the loop can append id, position and size.
    const char* const kinds[] = {"PUSHBUTTON \"Push\", ", "AUTOCHECKBOX \"Check\", ", "LTEXT \"Label:\", ",
                                 "AUTORADIOBUTTON \"Radio\", "};
    for (int d = 0; d < Dialogs; ++d) {
        rc << 1000 + d << " DIALOGEX 0, 0, 300, 200\nSTYLE DS_SHELLFONT | WS_POPUP | WS_CAPTION\n"
           << "CAPTION \"Generated dialog " << d << "\"\nFONT 8, \"MS Shell Dlg\", 400, 0, 1\nBEGIN\n";
        // Control 5, for example, becomes AUTOCHECKBOX "Check", 2005, 35, 70, 80, 10.
        for (int c = 0; c < ControlsPerDialog; ++c)
            rc << "    " << kinds[c % 4] << 2000 + c << ", " << 10 + c * 5 << ", " << 10 + c * 12 << ", 80, 10\n";
        // EDITTEXT takes no text, so it stands outside the kinds; it brings each dialog to 13
        // controls.
        rc << "    EDITTEXT 3000, 100, 10, 100, 12\nEND\n";
    }
}

// The program, built once into the benchmark's build folder; a path that does not exist when the
// tools are missing.
fs::path ResourceProgram() {
    const fs::path dir = fs::path(ZORBIX_BENCH_BINARY_DIR) / "resource_program";
    const fs::path exe = dir / "resources.exe";
    // An existing program is taken as it is: after a change to the counts or to WriteRc it must be
    // deleted by hand, or the old resources are measured.
    if (fs::exists(exe)) return exe;
    fs::create_directories(dir);
    WriteRc(dir / "many.rc");
    // The temporary stream closes at the end of this statement, so the compiler finds main.c
    // complete.
    std::ofstream(dir / "main.c") << "int main(void) { return 0; }\n";
    const std::string build = "cd '" + dir.string() +
                              "' && i686-w64-mingw32-windres many.rc -O coff -o many.o && "
                              "i686-w64-mingw32-gcc -s -o resources.exe main.c many.o";
    // A partial file left by a failed link would pass the exists test in the next run.
    if (std::system(build.c_str()) != 0) fs::remove(exe);
    return exe;
}

struct Loaded {
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    bool Ok = false;
};

// Shared by both benchmarks and loaded once. Headers alone are enough, because ReadPeResources
// works from the input file and the image tables.
Loaded& Program() {
    static Loaded l = [] {
        Loaded l;
        const fs::path exe = ResourceProgram();
        QuietHost host;
        LoadRequest request = LoadFrom(exe.parent_path().string());
        request.Mode = LoadMode::HeadersOnly;
        l.Ok = fs::exists(exe) && OpenInputFile(l.State->Input, exe.string()) && AnalyseFile(*l.State, host, request);
        return l;
    }();
    return l;
}

void ReadAndDecodeResources(benchmark::State& state) {
    Loaded& l = Program();
    if (!l.Ok) {
        state.SkipWithError("the program could not be built (are i686-w64-mingw32-windres and -gcc installed?)");
        return;
    }
    std::size_t strings = 0, dialogs = 0, entries = 0;
    for (auto _ : state) {
        const ResourceSet set = ReadPeResources(l.State->Input, l.State->Image);
        strings = set.Strings.size();
        dialogs = set.Dialogs.size();
        entries = set.Tree.Entries.size();
        benchmark::DoNotOptimize(set.Strings.data());
    }
    // Only the last iteration's counts are compared; a program left from a build with other counts
    // fails here too.
    if (strings != Strings || dialogs != Dialogs) state.SkipWithError("the program's resources were not all read");
    state.counters["strings"] = double(strings);
    state.counters["dialogs"] = double(dialogs);
    state.counters["entries"] = double(entries);
}
BENCHMARK(ReadAndDecodeResources)->Unit(benchmark::kMillisecond);

void WriteResourceSection(benchmark::State& state) {
    Loaded& l = Program();
    if (!l.Ok) {
        state.SkipWithError("the program could not be built (are i686-w64-mingw32-windres and -gcc installed?)");
        return;
    }
    // Decoded before the loop, so that decoding is not part of the measured time.
    const ResourceSet set = ReadPeResources(l.State->Input, l.State->Image);
    QuietHost host;
    ListingStore st;
    const std::string folder = (fs::path(ZORBIX_BENCH_BINARY_DIR) / "resource_program").string();
    if (!AllocateLineArrays(st, host, 0) || !CreateWorkingFile(st, {folder})) {
        state.SkipWithError("no working file");
        return;
    }
    std::uint32_t lines = 0;
    for (auto _ : state) {
        // Back to an empty listing: otherwise the sections would pile up and LineCount would cover
        // more than one.
        TruncateListing(st, 0);
        WriteResourceHeader(set, st);
        lines = st.LineCount;
    }
    state.counters["lines"] = double(lines);
    DeleteWorkingFile(st);
}
BENCHMARK(WriteResourceSection)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorbix
