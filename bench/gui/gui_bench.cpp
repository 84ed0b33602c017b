// The program window's speed: one fully coloured paint of a 1280 x 1024 view, a full page taken
// by the hex data display, and the time from opening the large program to the first paint of its
// listing beside the batch tool's whole run on the same file.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "commands/file_commands.h"
#include "gui/hex_dialogs.h"
#include "gui/qt_host.h"
#include "gui/reference_list_dialog.h"
#include "gui/row_painter.h"
#include "gui/sdi_dec_frame.h"
#include "gui/view_font.h"
#include "gui/zorbix_window.h"
#include "large_program.h"

namespace zorbix {
namespace {

using Clock = std::chrono::steady_clock;

// The slice is laid out once, outside the timed loop, so an iteration costs just the clearing and
// the painting. The integer division keeps whole rows only: a line height of 15 would give 68
// rows, 1,020 of the 1,024 pixels.
void FullyColouredPaint(benchmark::State& state) {
    const QFont font = ViewFont(LogFont{});
    const RowPainter rows(font, 14);
    ViewSlice slice;
    const std::string line = ":00401000 FF1500204000           call dword ptr [00402000] ; KERNEL32.GetTickCount";
    for (int i = 0; i < 1024 / rows.LineHeight(); ++i) {
        // Taken before the line is appended, so it is the offset of this row's first character in
        // the text all rows share: 0, then one line length, then two.
        const auto at = static_cast<std::uint32_t>(slice.Text.size());
        slice.Text.insert(slice.Text.end(), line.begin(), line.end());
        ViewRow row{at, static_cast<std::uint32_t>(line.size()), 10, 14, MarkColours(3), false};
        slice.Rows.push_back(row);
    }
    QImage surface(1280, 1024, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Made anew in each iteration and destroyed at its end, which finishes the painting on the
        // image before the next painter begins on it.
        QPainter p(&surface);
        p.fillRect(surface.rect(), Qt::white);
        rows.Paint(p, slice, slice.Rows.size());
    }
    state.counters["rows"] = static_cast<double>(slice.Rows.size());
}
BENCHMARK(FullyColouredPaint)->Unit(benchmark::kMillisecond);

// The data display taking a full page of 1,024 rows, as each refresh does.
void HexWindowFill(benchmark::State& state) {
    auto s = std::make_unique<DisassemblyState>();
    QtHost host;
    CommandContext context{*s, host};
    auto* window = new DatahDialog(nullptr, context);
    HexWindowContent page;
    page.Caption = "Data Object Size = 10000 Bytes,  Page 1 of 2";
    // Eight bytes a row, so the addresses run from 00402000 to 00403FF8 without a gap.
    for (int i = 0; i < 1024; ++i)
        page.Rows.push_back(
            QString::asprintf(":%08X 41 42 43 44 45 46 47 48  ABCDEFGH", 0x402000 + 8 * i).toStdString());
    window->show();
    for (auto _ : state) {
        window->Show(page);
        QCoreApplication::processEvents(); // the list lays out and paints
    }
    // Made without a parent, so no other widget deletes it; it goes while the context, host and
    // state it was given still exist.
    delete window;
}
BENCHMARK(HexWindowFill)->Unit(benchmark::kMillisecond);

// Wall time from before the fork until the child has been waited for, process start and exit
// included. A child that can't start the tool exits with 127, and any exit status other than 0
// gives 0 seconds.
double BatchToolSeconds(const std::filesystem::path& exe) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(ZORBIX_DASM_PATH, ZORBIX_DASM_PATH, "-o", "/dev/null", exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::chrono::duration<double>(Clock::now() - start).count()
                                                         : 0;
}

// Each iteration opens the file in a new state, host and window, then runs the batch tool on it
// with the benchmark's timer paused. The two sums come from a clock read here, apart from that
// timer.
void OpenToFirstPaint(benchmark::State& state) {
    const std::filesystem::path exe = bench::LargeProgram();
    if (!std::filesystem::exists(exe)) {
        state.SkipWithError("the large program could not be built (is i686-w64-mingw32-gcc installed?)");
        return;
    }
    double window = 0, batch = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<DisassemblyState>();
        QtHost host;
        CommandContext context{*s, host};
        SDIDecFrame frame(context);
        host.Attach(&frame);
        frame.resize(1280, 1024);
        frame.show();
        // Lets the empty window take its size and paint before the clock starts, so that work
        // isn't counted as part of opening the file.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        OpenStartFile(context, exe.string());
        // repaint() paints before it returns, where update() would only queue the paint, so the
        // clock read on the next line includes it.
        frame.View()->viewport()->repaint();
        window += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        if (!s->View.ListingShown) state.SkipWithError("the load failed");
        batch += BatchToolSeconds(exe);
        // Locals are destroyed in reverse order, the frame before the host, so the host is
        // detached from the frame while both still exist.
        host.Attach(nullptr);
        ReleaseAll(*s);
        state.ResumeTiming();
    }
    state.counters["window_s"] = window / state.iterations();
    state.counters["batch_tool_s"] = batch / state.iterations();
    // Above 1 the window is slower: sums of 6 s and 4 s give 1.5. Without batch time it is 0
    // instead of a division by zero.
    state.counters["window_over_batch"] = batch > 0 ? window / batch : 0;
}
BENCHMARK(OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// The import list window of 25 modules of 1,500 functions, made and shown.
void ListWindowOfTheLargestList(benchmark::State& state) {
    ListWindowData data{ListWindow::Imports, "Orlenix Alphabetical List of Imported Functions", "", {}};
    // Numbering from 100000 keeps the names distinct, equally long and already in ascending order,
    // up to Function137499Ex.
    for (int i = 0; i < 37'500; ++i)
        data.Entries.push_back("Function" + std::to_string(100000 + i) + "Ex");
    for (auto _ : state) {
        ImportDialog window(nullptr, data);
        window.show();
        QCoreApplication::processEvents();
    }
    state.counters["entries"] = static_cast<double>(data.Entries.size());
}
BENCHMARK(ListWindowOfTheLargestList)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorbix

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform when constructed. The last argument,
    // 0, leaves a platform the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string config = (std::filesystem::temp_directory_path() / "zorbix-gui-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so config then names the real folder, which serves as the
    // configuration folder for this run.
    if (::mkdtemp(config.data())) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The overload with an error code doesn't throw, so a failed removal can't turn a finished run
    // into a crash.
    std::filesystem::remove_all(config, ec);
    return 0;
}
