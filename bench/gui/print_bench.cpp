// Printing's speed: a 500-page range of a listing printed to a PDF file, one page switch of the
// print preview, and one measure of the page division on the printer, all under the offscreen
// platform.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QImage>
#include <QPrinter>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "base/quiet_host.h"
#include "commands/print_commands.h"
#include "gui/preview_window.h"
#include "gui/qt_host.h"
#include "gui/qt_print_job.h"
#include "output/page_measure.h"
#include "output/print_job.h"
#include "view/pages.h"

namespace zorbix {
namespace {

constexpr std::uint32_t RangePages = 500;

// A host whose printer is Qt's PDF output, written to the benchmark's folder.
class PdfBenchHost : public QuietHost {
  public:
    PdfBenchHost() : Pdf(QPrinter::HighResolution) {
        Pdf.setOutputFormat(QPrinter::PdfFormat);
        Pdf.setOutputFileName(QString::fromStdString(Path.string()));
    }
    ~PdfBenchHost() override { std::filesystem::remove(Path); }
    std::unique_ptr<PrintJob> Printer() override { return std::make_unique<QtPrintJob>(Pdf, nullptr); }
    std::filesystem::path Path = std::filesystem::path(ZORBIX_BENCH_BINARY_DIR) / "print-bench.pdf";
    QPrinter Pdf;
};

// A listing of code lines as a walk writes them, long enough for more than 500 printed pages of
// the PDF's default page; made once.
DisassemblyState& PrintedListing() {
    static std::unique_ptr<DisassemblyState> s = [] {
        auto state = std::make_unique<DisassemblyState>();
        PdfBenchHost host;
        ListingStore& st = state->Listing;
        if (!AllocateLineArrays(st, host, 400'000) || !CreateWorkingFile(st, {ZORBIX_BENCH_BINARY_DIR})) return state;
        char text[96];
        for (std::uint32_t i = 0; i < 60'000 && st.LineCount + 1 < st.MaxLines; ++i) {
            const int n = std::snprintf(text, sizeof text, ":%08X 8B4508                 mov eax, dword ptr [ebp+08]",
                                        0x401000 + 3 * i);
            WriteLine(st, std::string_view(text, static_cast<std::size_t>(n)));
        }
        FlushWorkingFile(st);
        ::unlink(st.WorkingFile.Path().c_str()); // the file stays open for the run
        state->Input.InputTitle = "bench.exe";
        state->View.ListingShown = true;
        MeasurePages(*state, host);
        return state;
    }();
    return *s;
}

void PrintRangeToPdf(benchmark::State& state) {
    DisassemblyState& s = PrintedListing();
    if (PagesFor(s.Listing.LineCount, s.View.LinesPerPage) < RangePages)
        return state.SkipWithError("the listing is shorter than the range");
    PdfBenchHost host;
    for (auto _ : state)
        if (!PrintPages(s, host, {1, RangePages})) state.SkipWithError("the print failed");
    state.counters["pages"] = RangePages;
    state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(host.Path)) / 1e6;
}
BENCHMARK(PrintRangeToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void PreviewPageSwitch(benchmark::State& state) {
    DisassemblyState& s = PrintedListing();
    QuietHost quiet;
    CommandContext context{s, quiet};
    ListingPreview source(context);
    QtPrinter printers;
    PreviewWindow window(printers, source, nullptr);
    window.resize(1280, 1024);
    window.Button(TwoPagesButton)->trigger();
    QWidget* area = window.PageArea();
    QImage screen(area->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The step and the paint of both pages it shows, as the screen gets them.
        window.Button(NextPageButton)->trigger();
        area->render(&screen);
    }
    state.counters["pages_shown"] = 2;
}
BENCHMARK(PreviewPageSwitch)->Unit(benchmark::kMillisecond);

void MeasureOnThePrinter(benchmark::State& state) {
    DisassemblyState& s = PrintedListing();
    QtHost host; // the program's printer object: the system's printers are asked each time
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureLinesPerPage(s, host));
}
BENCHMARK(MeasureOnThePrinter)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorbix
