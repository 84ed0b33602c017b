// Searches and lookups on a listing of 2 million lines: a text search that finds nothing and one
// that hits on the next screen, a reference search over 100,000 marked lines that finds nothing,
// the nearest goto, the 16-bit walk across a whole segment, and the entries of the largest lists.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/state.h"
#include "base/quiet_host.h"
#include "listing/listing_reader.h"
#include "long_listing.h"
#include "view/line_search.h"
#include "view/reference_lists.h"

namespace zorbix {
namespace {

bool Ready(benchmark::State& state, const ListingStore& s) {
    if (s.LineCount >= bench::LongListingLines) return true;
    state.SkipWithError("the listing could not be written");
    return false;
}

std::string Address(std::uint32_t line, std::uint32_t extra = 0) {
    char key[16];
    std::snprintf(key, sizeof key, ":%08X", 0x401000 + 3 * line + extra);
    return key;
}

void TextSearchThatFindsNothing(benchmark::State& state) {
    ListingStore& s = bench::LongListing();
    if (!Ready(state, s)) return;
    const bool matchCase = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchLines(s, {.Text = "Not In The Listing", .Start = 0, .MatchCase = matchCase}));
}
BENCHMARK(TextSearchThatFindsNothing)->ArgName("match_case")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void TextSearchHitOnTheNextScreen(benchmark::State& state) {
    ListingStore& s = bench::LongListing();
    if (!Ready(state, s)) return;
    const std::uint32_t top = bench::LongListingLines / 2;
    const std::string key = Address(top + 100);
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchLines(s, {.Text = key, .Start = top + 1}));
}
BENCHMARK(TextSearchHitOnTheNextScreen)->Unit(benchmark::kMillisecond);

void ReferenceSearchThatFindsNothing(benchmark::State& state) {
    ListingStore& s = bench::LongListing();
    if (!Ready(state, s)) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SearchLines(s, {.Text = "\"absent\"", .Start = 0, .MarkMask = StringRefMark, .WholeName = true}));
    state.counters["marked_lines"] = bench::LongListingLines / 20;
}
BENCHMARK(ReferenceSearchThatFindsNothing)->Unit(benchmark::kMillisecond);

void NearestGoto(benchmark::State& state) {
    ListingStore& s = bench::LongListing();
    if (!Ready(state, s)) return;
    const CodeAddress key = FlatAddress(ListingKind::Flat32, 0x401000 + 3 * 1'234'567 + 1); // inside an instruction
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAddressLineAtOrBelow32(s, key));
}
BENCHMARK(NearestGoto)->Unit(benchmark::kMillisecond);

// One segment of 65,536 one-byte instructions, each under an annotation line: the 16-bit walk
// from the segment's first line to its last, as far as an estimate can be off.
void SixteenBitLookupAcrossASegment(benchmark::State& state) {
    static std::unique_ptr<ListingStore> s = [] {
        auto st = std::make_unique<ListingStore>();
        QuietHost host;
        if (!AllocateLineArrays(*st, host, 0x60000) || !CreateWorkingFile(*st, {ZORBIX_BENCH_BINARY_DIR})) return st;
        char text[64];
        for (std::uint32_t o = 0; o < 0x10000; ++o) {
            WriteLine(*st, "* Possible StringData Ref from Code Seg 001 ->\"text\"");
            std::snprintf(text, sizeof text, ":0001.%04X 90                     nop", o);
            WriteLine(*st, text);
        }
        FlushWorkingFile(*st);
        ::unlink(st->WorkingFile.Path().c_str());
        return st;
    }();
    if (s->LineCount < 0x20000) {
        state.SkipWithError("the listing could not be written");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAddressLine16(*s, SegmentAddress(1, 0xFFFF), 0, false));
    state.counters["lines_walked"] = static_cast<double>(s->LineCount);
}
BENCHMARK(SixteenBitLookupAcrossASegment)->Unit(benchmark::kMillisecond);

// 25 modules of 1,500 functions, or 25,000 string references, each with a text of its own
// (7919 is prime to the count) in scrambled order.
void OpenTheLargestList(benchmark::State& state) {
    auto s = std::make_unique<DisassemblyState>();
    const auto kind = static_cast<ListWindow>(state.range(0));
    if (kind == ListWindow::Imports) {
        s->Image.ImportModuleCount = MaxImportModules;
        for (std::uint32_t m = 0; m < MaxImportModules; ++m) {
            ImportModule& module = s->Image.ImportTable[m];
            for (std::uint32_t f = 0; f < MaxModuleFunctions; ++f)
                module.Functions.push_back({.Name = "Function" + std::to_string((f * 7919 + m) % 99991) + "Ex"});
            module.FunctionCount = MaxModuleFunctions;
        }
    } else {
        StringRefTable& t = s->Strings;
        if (!t.StringPool.Reset(StringPoolSize) || !t.StringOffsets.Reset(MaxStringRefs)) return;
        for (std::uint32_t i = 0; i < MaxStringRefs; ++i) {
            const std::string text = "\"String number " + std::to_string((i * 7919) % MaxStringRefs) + "\"";
            std::copy(text.begin(), text.end(), t.StringPool.begin() + t.StringPoolUsed);
            t.StringOffsets[i] = t.StringPoolUsed;
            t.StringPoolUsed += static_cast<std::uint32_t>(text.size() + 1);
        }
        t.StringRefCount = MaxStringRefs;
    }
    std::size_t shown = 0;
    for (auto _ : state) {
        const std::vector<ListEntry> entries = ListEntries(kind, s->Image, s->Strings);
        const ListWindowData data = ListWindowFor(kind, entries);
        shown = data.Entries.size();
        benchmark::DoNotOptimize(data.Entries.data());
    }
    state.counters["entries"] = static_cast<double>(shown);
}
BENCHMARK(OpenTheLargestList)->ArgName("imports0_strings2")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorbix
