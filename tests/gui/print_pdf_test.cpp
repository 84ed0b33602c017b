// Printing through Qt's PDF output, read back with pdftotext: the pages of a range with their
// headers, lines and footers; the "Printing" progress and its Cancel; failures that leave no
// file; and the program's --print-to-pdf without a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <regex>

#include "app/state.h"
#include "gui/qt_print_job.h"
#include "output/page_measure.h"
#include "output/print_job.h"
#include "support/listing_lines.h"
#include "support/run_tool.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/pages.h"

namespace zorbix {
namespace {

// The pages of a PDF as pdftotext reads them.
std::vector<std::string> PdfPages(const std::filesystem::path& pdf) {
    const test::ToolRun run = test::RunProgram("pdftotext", "-layout " + test::ShellQuote(pdf.string()) + " -");
    // A function that returns a value cannot use ASSERT, so a missing tool only records a failure
    // here; the callers' checks of the page count stop the test.
    EXPECT_EQ(run.Status, 0) << "pdftotext (Debian poppler-utils) is needed: " << run.Err;
    std::vector<std::string> pages;
    // pdftotext ends each page with a form feed, so "a\fb\f" gives the pages a and b. Text after
    // the last form feed is not a page and is dropped.
    std::size_t at = 0;
    for (std::size_t ff; (ff = run.Out.find('\f', at)) != std::string::npos; at = ff + 1)
        pages.push_back(run.Out.substr(at, ff - at));
    return pages;
}

// The numbers of the listing lines "line N" on a page, in order.
std::vector<int> LineNumbers(const std::string& page) {
    std::vector<int> out;
    const std::regex line(R"(line (\d+))");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// A host whose printer is Qt's PDF output.
class PdfPrinterHost : public test::ScriptedHost {
  public:
    PdfPrinterHost() : Pdf(QPrinter::HighResolution) { Pdf.setOutputFormat(QPrinter::PdfFormat); }
    // Each call makes a new job over the same Pdf, so an output name or copy count set on Pdf
    // before printing applies to the next job.
    std::unique_ptr<PrintJob> Printer() override { return std::make_unique<QtPrintJob>(Pdf, Window); }
    QPrinter Pdf;
    // Becomes the parent of the job's progress dialog; a test that wants to find the dialog with
    // findChild sets it first.
    QWidget* Window = nullptr;
};

class PdfPrinting : public testing::Test {
  protected:
    void SetUp() override {
        test::ShowNumberedListing(*State, Host, 1000, Dir.Path().string());
        Pdf = Dir.Path() / "listing.pdf";
        Host.Pdf.setOutputFileName(QString::fromStdString(Pdf.string()));
        // The page must be measured before LinesPerPage is read, and against this printer, since
        // the number of lines that fit depends on it.
        MeasurePages(*State, Host);
        // Four of the lines on each page carry no listing lines: with LinesPerPage 64, a page
        // would hold 60.
        PerPage = State->View.LinesPerPage - 4;
    }
    void TearDown() override { DeleteWorkingFile(State->Listing); }

    test::TempDir Dir;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    PdfPrinterHost Host;
    std::filesystem::path Pdf;
    std::uint32_t PerPage = 0;
};

TEST_F(PdfPrinting, ARangeComesBackPageForPageWithHeadersLinesAndFooters) {
    ASSERT_GT(PerPage, 20u);
    // With 60 listing lines to a page, 1000 lines need 17 pages; the range 2 to 17 then gives 16,
    // and page 2 is text[0].
    const std::uint32_t pages = PagesFor(State->Listing.LineCount, State->View.LinesPerPage);
    ASSERT_TRUE(PrintPages(*State, Host, {2, pages}));
    EXPECT_TRUE(Host.Messages.empty());
    const std::vector<std::string> text = PdfPages(Pdf);
    ASSERT_EQ(text.size(), pages - 1);
    for (std::uint32_t page = 2; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string& t = text[page - 2];
        // The header has to be the first thing on the page that is not a space or line break.
        EXPECT_EQ(t.find("Halvex Orlenix Disassembler Listing of File: a.exe"), t.find_first_not_of(" \n"));
        std::vector<int> expected;
        // Numbers start at 0: with 60 per page, page 2 expects 60 to 119, and page 17 stops at 999
        // instead of 1019.
        for (std::uint32_t n = (page - 1) * PerPage; n < std::min(page * PerPage, 1000u); ++n)
            expected.push_back(static_cast<int>(n));
        EXPECT_EQ(LineNumbers(t), expected);
        const std::string footer = "Page " + std::to_string(page) + " of " + std::to_string(pages);
        EXPECT_NE(t.find(footer), std::string::npos);
        EXPECT_GT(t.find(footer), t.rfind("line ")); // below the last line
    }
    EXPECT_EQ(Dir.HiddenFiles().size(), 1u); // the working file: nothing is left beside the PDF
}

TEST_F(PdfPrinting, APdfFileCannotMakeCopiesSoThePagesAreSentAgain) {
    Host.Pdf.setCopyCount(2);
    ASSERT_TRUE(PrintPages(*State, Host, {1, 2}));
    const std::vector<std::string> text = PdfPages(Pdf);
    // Two copies of two pages, collated: the file holds pages 1, 2, 1, 2, so text[2] repeats
    // text[0].
    ASSERT_EQ(text.size(), 4u);
    EXPECT_EQ(LineNumbers(text[2]), LineNumbers(text[0]));
    EXPECT_EQ(LineNumbers(text[3]), LineNumbers(text[1]));
}

TEST_F(PdfPrinting, AFolderThatCannotTakeTheFileGivesTheErrorMessage) {
    // Replaces the name from SetUp by one in a folder that does not exist. The job must fail with
    // one message and must not create the folder.
    Host.Pdf.setOutputFileName(QString::fromStdString((Dir.Path() / "no such folder" / "x.pdf").string()));
    EXPECT_FALSE(PrintPages(*State, Host, {1, 2}));
    EXPECT_EQ(Host.MessageLines(), std::vector<std::string>{"Print Error: Error encountered during print"});
    EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "no such folder"));
}

TEST_F(PdfPrinting, TheProgressDialogsCancelLeavesNoPartialFile) {
    QWidget window;
    // Drives the job by hand, without PrintPages, so the cancel falls at a known point: after text
    // was drawn on the first page and before the next Progress call.
    QtPrintJob job(Host.Pdf, &window);
    ASSERT_TRUE(job.Start("a.exe"));
    QProgressDialog* progress = window.findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), "Printing");
    EXPECT_EQ(progress->labelText(), "a.exe");
    EXPECT_TRUE(job.Progress(0, 3));
    ASSERT_TRUE(job.BeginPage());
    job.DrawText(45, 0, "line 0");
    progress->cancel();
    // The cancel reaches the caller as a false from Progress. The caller then calls Abort, after
    // which no file may remain.
    EXPECT_FALSE(job.Progress(1, 3));
    job.Abort();
    EXPECT_FALSE(std::filesystem::exists(Pdf));
    EXPECT_EQ(Dir.HiddenFiles().size(), 1u); // the working file alone

    // The same through the print loop: the message, and still no file.
    Host.Window = &window;
    // A zero timer fires only when events are next processed, so the cancel arrives while
    // PrintPages is running. The dialog is looked up then, because the new job has not made its
    // own yet.
    QTimer::singleShot(0, [&] {
        if (auto* p = window.findChild<QProgressDialog*>()) p->cancel();
    });
    EXPECT_FALSE(PrintPages(*State, Host, {1, PagesFor(State->Listing.LineCount, State->View.LinesPerPage)}));
    EXPECT_EQ(Host.MessageLines(), std::vector<std::string>{"Print Error: Printing canceled"});
    EXPECT_FALSE(std::filesystem::exists(Pdf));
}

TEST(PrintToPdf, TheProgramPrintsAProgramsPagesWithoutAWindow) {
    test::TempDir dir;
    const std::string sample = std::string(ZORBIX_SOURCE_DIR) + "/samples/hello.exe";
    // With the display variables removed the program cannot reach a screen. The configuration
    // folder is the temporary one, which keeps the user's own settings out of the run.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" +
                            test::ShellQuote(dir.Path().string()) + " ";
    // Paths are quoted for the inner sh, then the whole line is quoted again as the single
    // argument of -c.
    test::ToolRun run = test::RunProgram("sh", "-c " + test::ShellQuote(env + test::ShellQuote(ZORBIX_PROGRAM_PATH) +
                                                                        " --print-to-pdf out.pdf --pages 2-3 " +
                                                                        test::ShellQuote(sample)));
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> pages = PdfPages(dir.Path() / "out.pdf");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Halvex Orlenix Disassembler Listing of File: hello.exe"), std::string::npos);
    EXPECT_NE(pages[0].find("ASSEMBLY CODE LISTING"), std::string::npos);
    // The total is left open because it depends on how many lines the measured page holds.
    EXPECT_TRUE(std::regex_search(pages[0], std::regex(R"(Page 2 of \d+)")));
    EXPECT_TRUE(std::regex_search(pages[1], std::regex(R"(Page 3 of \d+)")));

    run =
        test::RunProgram("sh", "-c " + test::ShellQuote(env + test::ShellQuote(ZORBIX_PROGRAM_PATH) +
                                                        " --print-to-pdf missing/out.pdf " + test::ShellQuote(sample)));
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("Print Error: Error encountered during print"), std::string::npos) << run.Err;
    // A range that runs backwards is a usage error, with status 2, while a print that fails ends
    // with 1.
    run = test::RunProgram(ZORBIX_PROGRAM_PATH, "--print-to-pdf out.pdf --pages 3-2 x");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("usage: zorbix --print-to-pdf"), std::string::npos);
}

// A project made by the batch tool prints the pages of the listing it keeps, without a walk.
TEST(PrintToPdf, AProjectFilePrintsItsListing) {
    test::TempDir dir;
    const std::string text = test::ReadFileText(std::string(ZORBIX_SOURCE_DIR) + "/samples/hello.exe");
    const std::string program = dir.Write("hello.exe", std::vector<unsigned char>(text.begin(), text.end()));
    // The project file takes the listing's name: -o hello.alf with --project also leaves hello.opj
    // beside it, which is printed below.
    const std::string listing = (dir.Path() / "hello.alf").string();
    test::ToolRun run = test::RunProgram(ZORBIX_DASM_PATH,
                                         "--project -o " + test::ShellQuote(listing) + " " + test::ShellQuote(program));
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" +
                            test::ShellQuote(dir.Path().string()) + " ";
    run = test::RunProgram("sh", "-c " + test::ShellQuote(env + test::ShellQuote(ZORBIX_PROGRAM_PATH) +
                                                          " --print-to-pdf out.pdf --pages 1-1 " +
                                                          test::ShellQuote((dir.Path() / "hello.opj").string())));
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> pages = PdfPages(dir.Path() / "out.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Halvex Orlenix Disassembler Listing of File: hello.exe"), std::string::npos);
    EXPECT_NE(pages[0].find("Disassembly of File: hello.exe"), std::string::npos);
    // Its pages are counted as the program's own listing's are.
    std::smatch projectPages;
    // The match points into pages[0], so pages must stay unchanged until str() is read at the end.
    // It keeps the whole phrase, for example "Page 1 of 9", total included.
    ASSERT_TRUE(std::regex_search(pages[0], projectPages, std::regex(R"(Page 1 of \d+)")));
    run = test::RunProgram("sh", "-c " + test::ShellQuote(env + test::ShellQuote(ZORBIX_PROGRAM_PATH) +
                                                          " --print-to-pdf program.pdf --pages 1-1 " +
                                                          test::ShellQuote(program)));
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> programPages = PdfPages(dir.Path() / "program.pdf");
    ASSERT_EQ(programPages.size(), 1u);
    EXPECT_NE(programPages[0].find(projectPages.str()), std::string::npos) << projectPages.str();
}

} // namespace
} // namespace zorbix
