// Building the rows of one screen of the listing view on a listing of 2 million lines, at its top,
// its middle and its end.
#include <benchmark/benchmark.h>

#include "long_listing.h"
#include "view/view_rows.h"

namespace zorbix {
namespace {

constexpr std::uint32_t Lines = bench::LongListingLines;

void RowsOfAScreen(benchmark::State& state) {
    ListingStore& s = bench::LongListing();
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
