// Decoding and formatting real compiled code: the text section of a MinGW-built program,
// repeated to a few megabytes, decoded line by line as the walks do, as 32-bit code and, built
// for x86-64, as 64-bit code. Zydis decodes and formats the same bytes in the same mode, alone
// and side by side with ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "decoder/decode_context.h"
#include "decoder/decoder.h"

#include <Zydis/Zydis.h>

namespace zorbix {
namespace {

constexpr std::size_t TargetSize = 4u << 20;
constexpr std::uint32_t CodeAddress = 0x00401000;
// 64-bit code: the usual image base, and the code's address relative to it.
constexpr std::uint64_t ImageBase64 = 0x140000000;
constexpr std::uint32_t CodeRva64 = 0x1000;

// A program that pulls a good part of the static C runtime (formatted printing and scanning,
// number conversion, the math library) into its text section.
const char* const SampleSource = R"(#define __USE_MINGW_ANSI_STDIO 1
#include <complex.h>
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wchar.h>
static int cmp(const void* a, const void* b) { return *(const double*)a < *(const double*)b ? -1 : 1; }
int main(int argc, char** argv) {
    char buf[256]; wchar_t wbuf[256]; double v[64];
    long double ld = strtold(argc > 1 ? argv[1] : "1.5", 0);
    for (int i = 0; i < 64; ++i)
        v[i] = sin(i) * cos(i * ld) + pow(i, 0.5) + exp(-i) + log1p(i) + atan2(i, 3) +
               tgamma(i * 0.1 + 1) + erf(i * 0.01) + cbrt(i) + hypot(i, 2);
    qsort(v, 64, sizeof v[0], cmp);
    snprintf(buf, sizeof buf, "%Lg %a %e %" PRId64 " %s %ls", ld, v[3], v[7], (int64_t)argc, argv[0], L"x");
    swprintf(wbuf, 256, L"%ls %f %g", L"w", v[1], v[2]);
    double complex z = cexp(I * v[5]) * csqrt(v[6] + 2.0 * I);
    printf("%s %ls %f %f %Lf %f\n", buf, wbuf, creal(z), cimag(z), expl(ld) + sinl(ld) + powl(ld, 1.5L),
           strtod(buf, 0) + atof(buf) + fmod(v[9], 3) + nextafter(v[1], 0) + remquo(v[2], 3, &argc));
    sscanf(buf, "%lf %s", &v[0], buf);
    wcstod(wbuf, 0);
    mbstowcs(wbuf, buf, 256);
    wcstombs(buf, wbuf, 256);
    time_t t = time(0);
    strftime(buf, sizeof buf, "%c", localtime(&t));
    puts(buf);
    return (int)v[0];
}
)";

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The raw bytes of the PE image's ".text" section, or nothing.
std::vector<std::uint8_t> TextSection(const std::vector<std::uint8_t>& image) {
    const ByteReader r{image.data(), image.size()};
    const std::uint32_t pe = r.U32Or(0x3C);
    if (r.U32Or(pe) != 0x00004550) return {};
    const std::uint16_t sections = r.U16Or(pe + 6);
    const std::uint64_t table = std::uint64_t{pe} + 24 + r.U16Or(pe + 20);
    for (std::uint16_t i = 0; i < sections; ++i) {
        const std::uint64_t at = table + 40u * i;
        std::string name;
        if (!r.Text(at, 8, name) || name != ".text") continue;
        const std::uint32_t size = std::min(r.U32Or(at + 8), r.U32Or(at + 16));
        const std::uint32_t offset = r.U32Or(at + 20);
        if (!r.Has(offset, size)) return {};
        return {image.begin() + offset, image.begin() + offset + size};
    }
    return {};
}

// The text section of source built with a MinGW cross compiler and flags, or nothing.
std::vector<std::uint8_t> CompiledText(const std::filesystem::path& source, const std::string& name,
                                       const std::string& compiler, const std::string& flags) {
    const std::filesystem::path exe = std::filesystem::path(ZORBIX_BENCH_BINARY_DIR) / name;
    if (!std::filesystem::exists(exe)) {
        const std::string command =
            compiler + " " + flags + " -o '" + exe.string() + "' '" + source.string() + "' -lm > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) std::filesystem::remove(exe);
    }
    return TextSection(ReadFile(exe));
}

// The same built for 32-bit code, or the shipped sample's without the compiler.
std::vector<std::uint8_t> BuiltText(const std::filesystem::path& source, const std::string& name,
                                    const std::string& flags) {
    std::vector<std::uint8_t> text = CompiledText(source, name, "i686-w64-mingw32-gcc", flags);
    if (text.empty()) text = TextSection(ReadFile(std::filesystem::path(ZORBIX_SOURCE_DIR) / "samples/hello.exe"));
    return text;
}

std::vector<std::uint8_t> Repeated(const std::vector<std::uint8_t>& text) {
    std::vector<std::uint8_t> all;
    while (!text.empty() && all.size() < TargetSize)
        all.insert(all.end(), text.begin(), text.end());
    return all;
}

std::filesystem::path SampleFile() {
    const std::filesystem::path source = std::filesystem::path(ZORBIX_BENCH_BINARY_DIR) / "decode_bench_sample.c";
    if (!std::filesystem::exists(source)) std::ofstream(source) << SampleSource;
    return source;
}

// The C runtime's code: nearly all of it rows of the decoder's own maps.
const std::vector<std::uint8_t>& Code() {
    static const std::vector<std::uint8_t> code =
        Repeated(BuiltText(SampleFile(), "decode_bench_sample.exe", "-O2 -static"));
    return code;
}

// The same program built for x86-64 (gcc-mingw-w64-x86-64).
const std::vector<std::uint8_t>& Code64() {
    static const std::vector<std::uint8_t> code =
        Repeated(CompiledText(SampleFile(), "decode_bench_sample64.exe", "x86_64-w64-mingw32-gcc", "-O2 -static"));
    return code;
}

// Vector loops built for SSE4.2: a good part of the rows are SSE rows, decided by Zydis.
const std::vector<std::uint8_t>& VectorCode() {
    static const std::vector<std::uint8_t> code =
        Repeated(BuiltText(std::filesystem::path(ZORBIX_SOURCE_DIR) / "tests/fixtures/mingw/vectors.c",
                           "decode_bench_vectors.exe", "-O2 -msse4.2 -s"));
    return code;
}

// A sample and the kind of code it holds.
struct CodeSample {
    const std::vector<std::uint8_t>& (*Bytes)();
    CodeKind Kind;
};
constexpr CodeSample Runtime{Code, CodeKind::Code32};
constexpr CodeSample Runtime64{Code64, CodeKind::Code64};

// Decodes the whole buffer; gives the number of instructions.
std::size_t DecodeOurs(const std::vector<std::uint8_t>& code, CodeKind kind) {
    const bool code64 = kind == CodeKind::Code64;
    DecodeContext c{{code.data(), code.size()}, kind, {}, code64 ? ImageBase64 : 0};
    const HandlerSet& set = code64 ? DecodeSet64 : DecodeSet32;
    const std::uint32_t address = code64 ? CodeRva64 : CodeAddress;
    const DecoderState& d = c.Decoder;
    const auto size = static_cast<std::uint32_t>(code.size());
    std::size_t count = 0;
    for (std::uint32_t index = 0; index < size; ++count) {
        index = DecodeInstruction(c, set, index, address) + 1;
        benchmark::DoNotOptimize(d.InstructionText);
    }
    return count;
}

void SetRates(benchmark::State& state, std::size_t bytes, std::size_t instructions) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * instructions), benchmark::Counter::kIsRate);
}

void DecodeAndFormat(benchmark::State& state, CodeSample sample) {
    const std::vector<std::uint8_t>& code = sample.Bytes();
    if (code.empty()) {
        state.SkipWithError("no sample code: neither the MinGW compiler nor samples/hello.exe");
        return;
    }
    std::size_t instructions = 0;
    for (auto _ : state)
        instructions = DecodeOurs(code, sample.Kind);
    SetRates(state, code.size(), instructions);
}
BENCHMARK_CAPTURE(DecodeAndFormat, runtime, Runtime)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAndFormat, sse_vectors, CodeSample{VectorCode, CodeKind::Code32})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAndFormat, runtime64, Runtime64)->Unit(benchmark::kMillisecond);

struct Zydis {
    ZydisDecoder Decoder;
    ZydisFormatter Formatter;
    std::uint64_t Address;
    explicit Zydis(CodeKind kind) {
        const bool code64 = kind == CodeKind::Code64;
        ZydisDecoderInit(&Decoder, code64 ? ZYDIS_MACHINE_MODE_LONG_64 : ZYDIS_MACHINE_MODE_LEGACY_32,
                         code64 ? ZYDIS_STACK_WIDTH_64 : ZYDIS_STACK_WIDTH_32);
        ZydisFormatterInit(&Formatter, ZYDIS_FORMATTER_STYLE_INTEL);
        Address = code64 ? ImageBase64 + CodeRva64 : CodeAddress;
    }
    // Decodes and formats the whole buffer, an undecodable byte as one byte; gives the number
    // of instructions.
    std::size_t Run(const std::vector<std::uint8_t>& code) const {
        ZydisDecodedInstruction instruction;
        ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
        char text[256];
        std::size_t count = 0;
        for (std::size_t at = 0; at < code.size(); ++count) {
            if (ZYAN_SUCCESS(
                    ZydisDecoderDecodeFull(&Decoder, code.data() + at, code.size() - at, &instruction, operands))) {
                ZydisFormatterFormatInstruction(&Formatter, &instruction, operands, instruction.operand_count_visible,
                                                text, sizeof text, Address + at, nullptr);
                benchmark::DoNotOptimize(text);
                at += instruction.length;
            } else {
                ++at;
            }
        }
        return count;
    }
};

void ZydisDecodeAndFormat(benchmark::State& state, CodeSample sample) {
    const std::vector<std::uint8_t>& code = sample.Bytes();
    if (code.empty()) {
        state.SkipWithError("no sample code");
        return;
    }
    const Zydis zydis(sample.Kind);
    std::size_t instructions = 0;
    for (auto _ : state)
        instructions = zydis.Run(code);
    SetRates(state, code.size(), instructions);
}
BENCHMARK_CAPTURE(ZydisDecodeAndFormat, runtime, Runtime)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZydisDecodeAndFormat, runtime64, Runtime64)->Unit(benchmark::kMillisecond);

// Both over the same bytes in each iteration; "ratio" is Zydis's time over ours.
void DecodeSideBySideWithZydis(benchmark::State& state, CodeSample sample) {
    const std::vector<std::uint8_t>& code = sample.Bytes();
    if (code.empty()) {
        state.SkipWithError("no sample code");
        return;
    }
    const Zydis zydis(sample.Kind);
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        DecodeOurs(code, sample.Kind);
        const Clock::time_point middle = Clock::now();
        zydis.Run(code);
        theirs += Clock::now() - middle;
        ours += middle - start;
    }
    const double bytes = static_cast<double>(state.iterations() * code.size());
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double theirSeconds = std::chrono::duration<double>(theirs).count();
    state.counters["zorbix_MB/s"] = bytes / oursSeconds / 1e6;
    state.counters["zydis_MB/s"] = bytes / theirSeconds / 1e6;
    state.counters["ratio"] = theirSeconds / oursSeconds;
}
BENCHMARK_CAPTURE(DecodeSideBySideWithZydis, runtime, Runtime)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeSideBySideWithZydis, sse_vectors, CodeSample{VectorCode, CodeKind::Code32})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeSideBySideWithZydis, runtime64, Runtime64)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorbix
