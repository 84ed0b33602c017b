// The rules of every file written, through the batch tool's ways out: each kind of target for -o
// and for --project (the listing and its project file), stdout onto its own input, and the
// targets that fail before any work.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "output/project_names.h"
#include "support/run_tool.h"
#include "support/spawn_tool.h"
#include "support/target_kinds.h"

namespace zorbix {
namespace {

using test::ShellQuote;

// Raw 32-bit code: a listing of some pages, more than a FIFO holds at once.
std::string Program() {
    std::string code;
    for (int i = 0; i < 4000; ++i)
        code += std::string("\x8B\x45\x08\x50\xE8\x00\x00\x00\x00\xC3", 10);
    return code;
}

struct Way {
    const char* Name;
    std::vector<std::string> Options; // before -o PATH
    const char* InputRefusal;         // how the way says that the target is the input
    bool WritesProject;
};

const Way Ways[] = {
    {"DashO", {}, "It is the input file", false},
    {"Project", {"--project"}, "It Is the File Being Disassembled", true},
};

struct WayRun {
    int Status = -1;
    std::string Err;
};

WayRun RunWay(const Way& way, const test::TargetKind& kind, const test::TargetCase& c) {
    std::vector<std::string> args = way.Options;
    args.insert(args.end(), {"--32", "-o", c.Target.Path, c.Input});
    const std::string out = (c.Dir.Path() / "stdout.txt").string();
    const std::string err = (c.Dir.Path() / "stderr.txt").string();
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool nobody = test::TargetCase::AsNobody(kind);
    WayRun r;
    r.Status = test::WaitTool(test::SpawnTool(args, fd, err, [nobody] {
        if (nobody && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) ::_exit(125);
    }));
    ::close(fd);
    r.Err = test::ReadFileText(err);
    EXPECT_EQ(test::ReadFileText(out), "") << "the listing went to stdout";
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

using Param = std::tuple<test::TargetKind, Way>;

class ListingTargets : public testing::TestWithParam<Param> {};

TEST_P(ListingTargets, AreWrittenWholeWhereTheyStandOrRefusedWithTheirReason) {
    const auto& [kind, way] = GetParam();
    if (!test::Runnable(kind)) GTEST_SKIP() << "needs root";
    static const std::string program = Program();
    static const std::string listing = [] {
        test::TempDir dir;
        dir.Write("prog.exe", std::vector<unsigned char>(program.begin(), program.end()));
        return test::RunTool("--32 prog.exe").Out;
    }();
    ASSERT_GT(listing.size(), 200000u);
    test::TargetCase c(kind, program);
    const WayRun r = RunWay(way, kind, c);
    if (kind.Outcome == test::TargetOutcome::Refused) {
        EXPECT_EQ(r.Status, 1);
        const std::string reason = kind.Reason.empty() ? way.InputRefusal : kind.Reason;
        EXPECT_NE(r.Err.find(reason + "\n"), std::string::npos) << r.Err;
    } else {
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
    }
    std::vector<std::string> made;
    if (way.WritesProject) made.push_back(ProjectPathFor(c.Target.Path));
    test::CheckTarget(
        kind, c, r.Status == 0, [&](const std::string& text) { return text == listing; }, made);
}

std::string ParamName(const testing::TestParamInfo<Param>& info) {
    return std::string(std::get<1>(info.param).Name) + "_" + std::get<0>(info.param).Name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListingTargets,
                         testing::Combine(testing::ValuesIn(test::TargetKinds()), testing::ValuesIn(Ways)), ParamName);

// A target that cannot take the listing fails before the walk: the bad offset would otherwise
// give its own message. A target of a project is its listing and its project file.
TEST(OutputRules, TargetsThatCannotBeWrittenFailBeforeTheWalk) {
    test::TempDir dir;
    dir.Write("prog.bin", std::vector<unsigned char>(0x40, 0x90));
    std::filesystem::create_directory(dir.Path() / "ro");
    const std::string longName(256, 'n');
    const bool root = ::geteuid() == 0;
    struct Case {
        std::string Args;
        std::string Err;
        bool Writable = false; // the read-only folder: a failure only where its mode counts
    };
    const Case cases[] = {
        {"-o " + longName, "Error: Could Not Write Listing File\nzorbix-dasm: " + longName + ": File name too long\n"},
        {"--project -o " + longName, "Error: Could Not Create Project File " + longName.substr(0, 253) +
                                         "opj\nzorbix-dasm: " + longName.substr(0, 253) + "opj: File name too long\n"},
        {"-o ro/x.alf",
         "Error: Could Not Write Listing File\nzorbix-dasm: cannot create files in " + (dir.Path() / "ro").string() +
             ": Permission denied\n",
         true},
        {"--project -o ro/x.alf",
         "Error: Could Not Create Project File ro/x.opj\nzorbix-dasm: ro/x.opj: Permission denied\n", true},
    };
    ::chmod((dir.Path() / "ro").c_str(), 0555);
    ::chmod(dir.Path().c_str(), 0755);
    for (const Case& c : cases) {
        const std::string as = root && c.Writable ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
        const test::ToolRun r = test::RunProgram(
            "sh", "-c " + ShellQuote(as + ShellQuote(ZORBIX_DASM_PATH) + " --offset 2X " + c.Args + " prog.bin"));
        EXPECT_EQ(r.Status, 1) << c.Args;
        EXPECT_EQ(r.Err, c.Err) << c.Args;
    }
    ::chmod((dir.Path() / "ro").c_str(), 0755);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "ro"));
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

// stdout is the shell's to open: onto the input (prog >> prog) it is refused before the walk, as
// a filter refuses it, and a temporary folder that takes no files is named with its reason.
TEST(OutputRules, StdoutOntoItsInputOrWithoutATemporaryFolderFailsBeforeTheWalk) {
    test::TempDir dir;
    const std::string program = dir.Write("prog.bin", std::vector<unsigned char>(0x40, 0x90));
    const std::string missing = (dir.Path() / "missing").string();
    struct Case {
        std::string Command, Err;
    };
    const Case cases[] = {
        {" --32 prog.bin >>prog.bin",
         "Error: Could Not Write Listing File\nzorbix-dasm: stdout: It is the input file\n"},
        {" --32 prog.bin 1<>prog.bin",
         "Error: Could Not Write Listing File\nzorbix-dasm: stdout: It is the input file\n"},
        {" --32 prog.bin >out.alf", "Error: Could Not Write Listing File\nzorbix-dasm: cannot create files in " +
                                        missing + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const test::ToolRun r = test::RunProgram("sh", "-c " + ShellQuote("TMPDIR=" + ShellQuote(missing) + " " +
                                                                          ShellQuote(ZORBIX_DASM_PATH) + c.Command +
                                                                          " 2>err.txt; echo $? >status.txt"));
        EXPECT_EQ(test::ReadFileText(dir.Path() / "status.txt"), "1\n") << c.Command;
        EXPECT_EQ(test::ReadFileText(dir.Path() / "err.txt"), c.Err) << c.Command;
        EXPECT_EQ(test::ReadFileText(program), std::string(0x40, '\x90'));
    }
    // With a temporary folder, the listing of a pipe's reader is made there and goes.
    const test::ToolRun r =
        test::RunProgram("sh", "-c " + ShellQuote("TMPDIR=" + ShellQuote(dir.Path().string()) + " " +
                                                  ShellQuote(ZORBIX_DASM_PATH) + " --32 prog.bin | cat >piped.alf"));
    EXPECT_EQ(r.Err, "");
    EXPECT_NE(test::ReadFileText(dir.Path() / "piped.alf").find("End Of Listing"), std::string::npos);
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

// Hidden names in folder: working and replacement files.
std::vector<std::string> HiddenIn(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') out.push_back(e.path().string());
    return out;
}

// Stopped while its listing and project file are copied into their replacements beside the old
// ones, a save leaves the old files and nothing else; so does a listing to a pipe.
TEST(OutputRules, ASaveOrAPipeStoppedByAnEndingSignalLeavesNothingBehind) {
    test::TempDir dir;
    std::string code;
    for (int i = 0; i < 400000; ++i)
        code += std::string("\x8B\x45\x08\x50\xE8\x00\x00\x00\x00\xC3", 10);
    const std::string input = dir.Write("big.exe", std::vector<unsigned char>(code.begin(), code.end()));
    const std::filesystem::path out = dir.Path() / "out";
    std::filesystem::create_directory(out);
    dir.Write("out/big.alf", {'o', 'l', 'd'});
    dir.Write("out/big.opj", {'o', 'p', 'j'});
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        std::filesystem::path Watched; // where the temporary file to be caught appears
    };
    const Case cases[] = {
        {"a save", {"--32", "--project", "-o", (out / "big.alf").string(), input}, out},
        {"a pipe", {"--32", input}, dir.Path()},
    };
    for (const Case& c : cases) {
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ, SIGRTMIN}) {
            SCOPED_TRACE(std::string(c.Name) + " " + strsignal(sig));
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            const pid_t pid = test::SpawnTool(c.Args, ends[1], (dir.Path() / "err.txt").string(), test::NoCoreFiles);
            ::close(ends[1]);
            // Stopped once a temporary file of the tool has bytes in it; a pipe is not read.
            bool caught = false;
            for (int i = 0; i < 50000 && !caught; ++i) {
                for (const std::string& name : HiddenIn(c.Watched)) {
                    std::error_code ec;
                    caught = caught || std::filesystem::file_size(name, ec) > 0;
                }
                if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            EXPECT_TRUE(caught) << "no temporary file appeared";
            ::kill(pid, sig);
            EXPECT_EQ(test::WaitTool(pid), 128 + sig) << "the run ended before it was stopped";
            ::close(ends[0]);
            EXPECT_EQ(HiddenIn(out), std::vector<std::string>{});
            EXPECT_EQ(HiddenIn(dir.Path()), std::vector<std::string>{});
            EXPECT_EQ(test::ReadFileText(out / "big.alf"), "old");
            EXPECT_EQ(test::ReadFileText(out / "big.opj"), "opj");
        }
    }
}

} // namespace
} // namespace zorbix
