// Building the rows of one screen of the listing view on a listing of 2 million lines, at its top,
// its middle and its end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "base/host.h"
#include "base/quiet_host.h"
#include "listing/listing_store.h"
#include "view/view_rows.h"

namespace zorbix {
namespace {


constexpr std::uint32_t Lines = 2'000'000;

// A listing of code lines as a walk writes them, every seventh an import reference; made once.
ListingStore& LongListing() {
    static std::unique_ptr<ListingStore> s = [] {
        auto state = std::make_unique<ListingStore>();
        QuietHost host;
        std::filesystem::current_path(ZORBIX_BENCH_BINARY_DIR);
        if (!AllocateLineArrays(*state, host, 2 * Lines) || !CreateWorkingFile(*state)) return state;
        char text[96];
        for (std::uint32_t i = 0; i < Lines && state->LineCount + 1 < state->MaxLines; ++i) {
            state->ImportRefPending = i % 7 == 0;
            const int n = std::snprintf(text, sizeof text, ":%08X 8B4508                 mov eax, dword ptr [ebp+08]",
                                        0x401000 + 3 * i);
            WriteLine(*state, std::string_view(text, static_cast<std::size_t>(n)));
        }
        state->ImportRefPending = false;
        FlushWorkingFile(*state);
        // The file stays open for the run; its name goes now.
        ::unlink(state->WorkingFile.Path.c_str());
        return state;
    }();
    return *s;
}

void RowsOfAScreen(benchmark::State& state) {
    ListingStore& s = LongListing();
    if (s.LineCount < Lines) {
        state.SkipWithError("the listing could not be written");
        return;
    }
    ViewState v;
    v.LinesPerScreen = 1024 / 14; // a 1280 x 1024 screen of 14-pixel rows
    v.LinesPerPage = 60;
    v.ListingShown = true;
    const std::uint32_t tops[] = {0, Lines / 2, Lines - v.LinesPerScreen};
    v.TopLine = tops[state.range(0)];
    ViewSlice slice;
    for (auto _ : state) {
        BuildRows(v, s, slice);
        benchmark::DoNotOptimize(slice.Rows.data());
    }
    state.counters["rows"] = static_cast<double>(slice.Rows.size());
}
BENCHMARK(RowsOfAScreen)->ArgName("top_middle_end")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zorbix
