// The PDF file under the rules of every file written: each kind of target for --print-to-pdf;
// the files of the run it may not replace, in the program and in the window's Print to File; a
// full disk that fails the job and keeps the old file.
#include <gtest/gtest.h>

#include <QPrinter>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>

#include "app/state.h"
#include "gui/qt_print_job.h"
#include "output/page_measure.h"
#include "output/print_job.h"
#include "support/listing_lines.h"
#include "support/run_tool.h"
#include "support/scripted_host.h"
#include "support/target_kinds.h"
#include "view/pages.h"

namespace zorbix {
namespace {

using test::ShellQuote;

// The size is checked before the tail because size() - 8 would wrap around on a short text. The
// last 8 bytes leave room for the five characters of %%EOF and up to three of line end, so a
// cut-off file fails.
bool IsWholePdf(const std::string& text) {
    return text.rfind("%PDF-", 0) == 0 && text.size() > 1000 &&
           text.find("%%EOF", text.size() - 8) != std::string::npos;
}

// Raw code of a few pages.
std::string Program() {
    std::string code;
    for (int i = 0; i < 300; ++i)
        code += std::string("\x8B\x45\x08\x50\xC3", 5);
    return code;
}

// Runs the program without a display, its configuration and runtime folders set to config. With
// nobody set, setpriv comes first and starts env under user and group 65534 without extra groups,
// which needs root.
test::ToolRun PrintToPdf(const std::string& out, const std::string& input, const std::string& config, bool nobody) {
    const std::string as = nobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string env =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" + ShellQuote(config) +
        " XDG_RUNTIME_DIR=" + ShellQuote(config) + " ";
    return test::RunProgram("sh", "-c " + ShellQuote(as + env + ShellQuote(ZORBIX_PROGRAM_PATH) + " --print-to-pdf " +
                                                     ShellQuote(out) + " " + ShellQuote(input)));
}

class PdfTargets : public testing::TestWithParam<test::TargetKind> {};

// For each kind: set the target up, print onto it, compare status and message with what the kind
// expects, then let CheckTarget judge what stands there.
TEST_P(PdfTargets, AreWrittenWholeWhereTheyStandOrRefusedWithTheirReason) {
    const test::TargetKind& kind = GetParam();
    if (!test::Runnable(kind)) GTEST_SKIP() << "needs root";
    test::TargetCase c(kind, Program());
    const std::filesystem::path config = c.Dir.Path() / "config";
    // Opened to all users below because the program may run as another user, who must be able to
    // write here too.
    std::filesystem::create_directory(config);
    ::chmod(config.c_str(), 0777);
    const test::ToolRun r = PrintToPdf(c.Target.Path, c.Input, config.string(), test::TargetCase::AsNobody(kind));
    if (kind.Outcome == test::TargetOutcome::Refused) {
        EXPECT_EQ(r.Status, 1);
        // An empty Reason marks the target that is the input file: it is refused with one line.
        // Other refused kinds get the general message, then a line with the path and the reason.
        const std::string said =
            kind.Reason.empty()
                ? "Print Error: Cannot Print to " + c.Target.Path + ": It Is the File Being Disassembled"
                : "Print Error: Error encountered during print\nzorbix: " + c.Target.Path + ": " + kind.Reason;
        EXPECT_NE(r.Err.find(said + "\n"), std::string::npos) << r.Err;
    } else {
        EXPECT_EQ(r.Status, 0) << r.Err;
    }
    std::filesystem::remove_all(config);
    test::CheckTarget(kind, c, r.Status == 0, IsWholePdf);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PdfTargets, testing::ValuesIn(test::TargetKinds()), test::KindName);

// A host whose printer is Qt's PDF output, with a full disk where a test says.
class PdfFileHost : public test::ScriptedHost {
  public:
    PdfFileHost() : Pdf(QPrinter::HighResolution) { Pdf.setOutputFormat(QPrinter::PdfFormat); }
    // FullAfter is read when the job is made, so a test sets it before calling Print. The job then
    // meets a full disk after that many bytes; UINT64_MAX means no limit in practice.
    std::unique_ptr<PrintJob> Printer() override { return std::make_unique<QtPrintJob>(Pdf, nullptr, FullAfter); }
    QPrinter Pdf;
    std::uint64_t FullAfter = UINT64_MAX;
};

class PdfFile : public testing::Test {
  protected:
    void SetUp() override {
        test::ShowNumberedListing(*State, Host, 1000, Dir.Path().string());
        // The input is a real two-byte file opened into the state, because the refusal below has
        // to recognise it as the file being disassembled. The numbered listing does not come from
        // it.
        State->Input.InputPath = Dir.Write("a.exe", {'M', 'Z'});
        ASSERT_TRUE(OpenInputFile(State->Input, State->Input.InputPath));
        State->Input.InputTitle = "a.exe";
        MeasurePages(*State, Host);
        Pages = {1, PagesFor(State->Listing.LineCount, State->View.LinesPerPage)};
    }
    void TearDown() override { ReleaseAll(*State); }
    bool Print(const std::string& path) {
        Host.Pdf.setOutputFileName(QString::fromStdString(path));
        Host.Messages.clear();
        Host.FailureReasons.clear();
        return PrintPages(*State, Host, Pages);
    }

    test::TempDir Dir;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    PdfFileHost Host;
    PageRange Pages;
};

// The window's Print to File offers any name: the program, its working file, a project's files.
TEST_F(PdfFile, TheFilesOfTheListingAreRefusedEachWithItsOwnMessage) {
    const std::string program = State->Input.InputPath;
    const std::string working = State->Listing.WorkingFile.Path();
    const std::string before = test::ReadFileText(program);
    const std::pair<std::string, std::string> cases[] = {
        {program, "It Is the File Being Disassembled"},
        {working, "It Is the Working File of the Listing"},
    };
    for (const auto& [path, why] : cases) {
        EXPECT_FALSE(Print(path));
        EXPECT_EQ(Host.MessageLines(), std::vector<std::string>{"Print Error: Cannot Print to " + path + ": " + why});
    }
    EXPECT_EQ(test::ReadFileText(program), before);
    // The one hidden file left is the working file itself: a refused job leaves no temporary file
    // behind and has not removed the working file.
    EXPECT_EQ(Dir.HiddenFiles(), std::vector<std::string>{std::filesystem::path(working).filename().string()});

    // A listing opened from a project: the listing is the project's, and so is its project file.
    State->Listing.LoadedFromProject = true;
    // Only the listing's path is handed to the state, so the project file has to be found from it:
    // proj.alf belongs with proj.opj.
    const std::string listing = Dir.Write("proj.alf", {'l'}), project = Dir.Write("proj.opj", {'p'});
    State->Listing.WorkingFile = WorkingFileHandle::Adopt(::open(listing.c_str(), O_RDONLY), listing, 1);
    for (const auto& [path, why] : {std::pair{listing, "It Is the Listing of the Open Project"},
                                    std::pair{project, "It Is the Project File of the Open Project"}}) {
        EXPECT_FALSE(Print(path));
        EXPECT_EQ(Host.MessageLines(), std::vector<std::string>{"Print Error: Cannot Print to " + path + ": " + why});
    }
    EXPECT_EQ(test::ReadFileText(listing), "l");
    EXPECT_EQ(test::ReadFileText(project), "p");
}

// Every write of the PDF checked: a disk that fills anywhere fails the job with the reason, and
// the old file stays whole.
TEST_F(PdfFile, AFullDiskFailsTheJobWithItsReasonAndKeepsTheOldFile) {
    const std::string path = Dir.Write("old.pdf", {'o', 'l', 'd'});
    ASSERT_TRUE(Print((Dir.Path() / "whole.pdf").string()));
    const std::uintmax_t whole = std::filesystem::file_size(Dir.Path() / "whole.pdf");
    ASSERT_TRUE(IsWholePdf(test::ReadFileText(Dir.Path() / "whole.pdf")));
    // The disk fills at the first byte, halfway, and within the last ten bytes. For a file of
    // 20000 bytes the limits are 0, 10000 and 19990; the last catches an error that only shows as
    // the file is being finished.
    for (const std::uint64_t full : {std::uint64_t{0}, std::uint64_t(whole / 2), std::uint64_t(whole - 10)}) {
        SCOPED_TRACE(full);
        Host.FullAfter = full;
        EXPECT_FALSE(Print(path));
        EXPECT_EQ(Host.MessageLines(), std::vector<std::string>{"Print Error: Error encountered during print"});
        // The reason names the target that was asked for and not a temporary file.
        EXPECT_EQ(Host.FailureReasons, std::vector<std::string>{path + ": No space left on device"});
        EXPECT_TRUE(test::ReadFileText(path) == "old");
        EXPECT_EQ(Dir.HiddenFiles().size(), 1u); // the working file alone
    }
    // With the limit lifted, the same path takes the whole PDF, so the three failures left nothing
    // in the way.
    Host.FullAfter = UINT64_MAX;
    ASSERT_TRUE(Print(path));
    EXPECT_EQ(std::filesystem::file_size(path), whole);
}

// Hidden names in folder: working and temporary files.
std::vector<std::string> HiddenIn(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') out.push_back(e.path().string());
    return out;
}

// Stopped while the PDF is written, the program leaves the old file, and neither its temporary
// file nor the working file.
TEST(PrintToPdfSignals, AnEndingSignalLeavesTheOldFileAndNothingElse) {
    test::TempDir dir;
    std::string code;
    // 60000 times 5 bytes make 300000 bytes of input, so that the signal can arrive while the PDF
    // is still being written.
    for (int i = 0; i < 60000; ++i)
        code += std::string("\x8B\x45\x08\x50\xC3", 5);
    const std::string input = dir.Write("big.exe", std::vector<unsigned char>(code.begin(), code.end()));
    // The PDF gets a folder apart from the input, so a hidden name there is taken as its temporary
    // file.
    const std::filesystem::path out = dir.Path() / "out";
    std::filesystem::create_directory(out);
    const std::string pdf = dir.Write("out/big.pdf", {'o', 'l', 'd'});
    // Built before the fork, so the child only passes it on. The pointers reach into pdf and
    // input, which must outlive the loop, and execv needs the closing nullptr.
    std::vector<char*> argv{const_cast<char*>(ZORBIX_PROGRAM_PATH), const_cast<char*>("--print-to-pdf"),
                            const_cast<char*>(pdf.c_str()), const_cast<char*>(input.c_str()), nullptr};
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR2, SIGPROF}) {
        SCOPED_TRACE(strsignal(sig));
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A core limit of zero, since SIGQUIT could otherwise leave a core file behind.
            const struct rlimit none = {0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        bool caught = false;
        // Waits through at most 100000 sleeps of 100 microseconds, about 10 seconds of sleep, for
        // the PDF's temporary file.
        for (int i = 0; i < 100000 && !caught; ++i) {
            for (const std::string& name : HiddenIn(out)) {
                std::error_code ec;
                caught = caught || std::filesystem::file_size(name, ec) > 0;
            }
            if (!caught) ::usleep(100);
        }
        // An EXPECT, so that even a failure goes on to kill and reap the child instead of leaving
        // it running.
        EXPECT_TRUE(caught) << "no PDF was being written";
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The status has to show death by this very signal and not an ordinary exit, so that the
        // parent process sees the true cause.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(HiddenIn(out), std::vector<std::string>{});
        EXPECT_EQ(HiddenIn(dir.Path()), std::vector<std::string>{});
        EXPECT_EQ(test::ReadFileText(pdf), "old");
    }
}

} // namespace
} // namespace zorbix
