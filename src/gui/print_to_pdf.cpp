/*
 * Carries out a print from the command line: ParsePrintToPdf checks the arguments, and PrintToPdf
 * loads the settings and the input, finds the page range and prints it. PdfHost stands in for the
 * window, with messages handled by StderrHost and pages going to a QPrinter set to the PDF file.
 * Once the input has been opened, each way out of PrintToPdf calls ReleaseAll on the state first.
 */
#include "gui/print_to_pdf.h"

#include <QDir>
#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>
#include <charconv>

#include "app/settings.h"
#include "app/state.h"
#include "app/stderr_host.h"
#include "commands/file_commands.h"
#include "gui/qt_print_job.h"
#include "output/print_job.h"
#include "view/pages.h"

namespace zorbix {

const char* const PrintToPdfUsage =
    "usage: zorbix --print-to-pdf OUT.pdf [--pages FIRST-LAST] INPUT\n"
    "  Prints the listing of INPUT to the PDF file OUT.pdf (every page unless --pages names some)\n"
    "  on the default page with the settings' font, without a window.\n"
    "Exit status: 0 printed, 1 failed, 2 usage error.\n";

namespace {

// Takes a number from 1 that fills the whole text. An empty text, "0", "+3", "4x" and 4294967296,
// which is too large for 32 bits, all give nullopt.
std::optional<std::uint32_t> PageNumber(std::string_view text) {
    std::uint32_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n == 0) return std::nullopt;
    return n;
}

// "FIRST-LAST", or one page "N".
std::optional<PageRange> ParsePages(std::string_view text) {
    // In "7" there is no dash, so substr takes the whole text and the last page equals the first.
    // "3-9" gives 3 and 9. "3-", "-9" and "1-2-3" fail in PageNumber, and "9-3" fails the order
    // test below.
    const std::size_t dash = text.find('-');
    const std::optional<std::uint32_t> first = PageNumber(text.substr(0, dash));
    const std::optional<std::uint32_t> last =
        dash == std::string_view::npos ? first : PageNumber(text.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    return PageRange{*first, *last};
}

// The host of the programs without a window, printing to the PDF file.
class PdfHost : public StderrHost {
  public:
    explicit PdfHost(const std::string& output) : StderrHost("zorbix"), Printer_(QPrinter::HighResolution) {
        Printer_.setOutputFormat(QPrinter::PdfFormat);
        Printer_.setOutputFileName(QString::fromStdString(output));
    }
    // A job prints on this host's own QPrinter, which cannot be copied, so the host has to outlive
    // the job.
    std::unique_ptr<PrintJob> Printer() override { return std::make_unique<QtPrintJob>(Printer_, nullptr); }

  private:
    QPrinter Printer_;
};

} // namespace

std::optional<PrintToPdfRequest> ParsePrintToPdf(const std::vector<std::string>& args) {
    PrintToPdfRequest r;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that comes twice or lacks its value fails this test, falls through to the one
        // for a leading '-' and is refused there. A value is taken as it stands, even if it begins
        // with '-'; an input with such a name has to be written as "./-name".
        if (a == PrintToPdfOption && i + 1 < args.size() && r.Output.empty()) {
            r.Output = args[++i];
        } else if (a == "--pages" && i + 1 < args.size() && !r.Pages) {
            r.Pages = ParsePages(args[++i]);
            if (!r.Pages) return std::nullopt;
        } else if (!a.empty() && a[0] == '-') {
            return std::nullopt;
        } else if (r.Input.empty()) {
            r.Input = a;
        } else {
            return std::nullopt;
        }
    }
    // Options and input may come in any order, so whether both names are there can only be told at
    // the end.
    if (r.Output.empty() || r.Input.empty()) return std::nullopt;
    return r;
}

int PrintToPdf(const PrintToPdfRequest& request) {
    auto s = std::make_unique<DisassemblyState>();
    IniFile ini;
    ini.Load(SettingsFilePath());
    ReadStartupSettings(s->Settings, ini);
    // Without a screen the view keeps the resolution it has. The lower bound of 1.0 keeps the cast
    // from giving 0.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        s->View.ScreenDotsPerInch = static_cast<std::uint32_t>(std::max(1.0, screen->logicalDotsPerInchY()));
        s->View.ScreenDotsPerInchX = static_cast<std::uint32_t>(std::max(1.0, screen->logicalDotsPerInchX()));
    }
    PdfHost host(request.Output);
    CommandContext context{*s, host};
    context.WalkPlan = request.WalkPlan;
    // An INPUT ending in ".opj" opens as a project, any other as a program, as at the program's
    // start; a raw binary from offset 0 as the dialog first offers it.
    OpenStartFile(context, request.Input, RawStartArguments{});
    // Whether the load worked is read from the state. The general message is added only if the
    // load gave none of its own, so a failure is reported, but not twice.
    if (!s->View.ListingShown) {
        if (host.MessagesShown() == 0) host.Say("no listing of " + request.Input);
        ReleaseAll(*s);
        return 1;
    }
    const std::uint32_t pages = PagesFor(s->Listing.LineCount, s->View.LinesPerPage);
    const PageRange range = request.Pages.value_or(PageRange{1, pages});
    // Only a range that starts past the end is an error; one that merely ends there is cut below.
    // With 10 pages, "8-20" prints 8 to 10 and "11-20" fails with status 1.
    if (range.First > pages) {
        host.Say("the listing of " + request.Input + " has " + std::to_string(pages) + " pages");
        ReleaseAll(*s);
        return 1;
    }
    const bool printed = PrintPages(*s, host, {range.First, std::min(range.Last, pages)});
    // The pages are drawn from the state, so it is released only after PrintPages has returned.
    ReleaseAll(*s);
    return printed ? 0 : 1;
}

} // namespace zorbix
