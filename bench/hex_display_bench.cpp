// One refresh of each hex display: the read of its block from the input file and its rows, for a
// full data page (8,192 bytes, 1,024 rows) and a code block (2,560 bytes, 320 rows).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "view/hex_code_display.h"
#include "view/hex_data_display.h"

namespace zorbix {
namespace {

// 64 KB of random bytes, the data object and the code of a made-up program.
struct HexInput {
    HexInput() {
        path = std::filesystem::path(ZORBIX_BENCH_BINARY_DIR) / "hex_bench.bin";
        std::vector<char> bytes(0x10000);
        std::mt19937 random(7);
        for (char& b : bytes)
            b = static_cast<char>(random());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        OpenInputFile(In, path.string());
        Image.ImageBase = 0x400000;
        Image.CodeRva = 0x1000;
        Image.CodeSize = 0x8000;
        Image.CodeFileOffset = 0x400;
        Walk.WalkLength = 0x8000;
        Image.DataRva = 0x9000;
        Image.DataSize = 0x6000;
        Image.DataFileOffset = 0x8400;
    }
    ~HexInput() { std::filesystem::remove(path); }
    std::filesystem::path path;
    InputData In;
    ImageTables Image;
    WalkState Walk;
};

void DataPageRefresh(benchmark::State& state) {
    HexInput input;
    HexState hex;
    for (auto _ : state) {
        hex.HexDataPage = 1 + hex.HexDataShownPage % 2; // the other full page each time
        FollowHexDataButtons(hex, input.Image, input.In);
        benchmark::DoNotOptimize(hex.DataContent.Rows.data());
    }
    state.counters["rows"] = static_cast<double>(hex.DataContent.Rows.size());
}
BENCHMARK(DataPageRefresh)->Unit(benchmark::kMicrosecond);

void CodeBlockRefresh(benchmark::State& state) {
    HexInput input;
    HexState hex;
    const std::string tops[] = {":00401000 55 push ebp", ":00401010 C3 ret"};
    std::size_t n = 0;
    for (auto _ : state) {
        RefreshHexCode(hex, input.Image, input.Walk, input.In, tops[n++ % 2]);
        benchmark::DoNotOptimize(hex.CodeContent.Rows.data());
    }
    state.counters["rows"] = static_cast<double>(hex.CodeContent.Rows.size());
}
BENCHMARK(CodeBlockRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zorbix
