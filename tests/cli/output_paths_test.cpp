// Every way the batch tool's listing leaves it carries the core's listing byte for byte, and
// nothing half made is left under the target or beside it when a run fails or is stopped.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "base/temporary_files.h"
#include "fixtures/le_builder.h"
#include "fixtures/ne_builder.h"
#include "support/load_helper.h"
#include "support/spawn_tool.h"

namespace zorbix {
namespace {

using test::ReadFileText;
using test::TempDir;

struct Input {
    std::string Path;
    std::vector<std::string> Mode; // the tool's options for a raw file
    std::optional<RawBinaryDialogData> Dialog;
};

std::vector<unsigned char> RandomBytes(std::size_t size) {
    std::mt19937 rng(161);
    std::vector<unsigned char> b(size);
    for (auto& v : b)
        v = static_cast<unsigned char>(rng());
    return b;
}

// The real programs, one image of each built format, and raw code in both modes whose listing
// spans several of the store's write blocks.
std::vector<Input> Inputs(const TempDir& dir) {
    std::vector<Input> inputs;
    for (const char* name : {"console.exe", "gui.exe", "pelib.dll", "strings.exe"})
        inputs.push_back({std::string(ZORBIX_MINGW_DIR) + "/" + name, {}, {}});
    const fixtures::NeBytes ne = fixtures::BuildNe(fixtures::SampleNe());
    inputs.push_back({dir.Write("sample_ne.exe", {ne.begin(), ne.end()}), {}, {}});
    inputs.push_back({dir.Write("driver.386", fixtures::BuildLe(fixtures::DriverWithThreeObjects())), {}, {}});
    const std::string raw = dir.Write("code.bin", RandomBytes(300000));
    inputs.push_back({raw, {"--32"}, RawBinaryDialogData{"0", false}});
    inputs.push_back({raw, {"--16", "--offset", "11"}, RawBinaryDialogData{"11", true}});
    return inputs;
}

// The listing the load writes into its working file, with cross-references as the tool's.
std::string CoreListing(const Input& in) {
    test::ScriptedHost host;
    if (in.Dialog) host.DialogEntries.push_back(in.Dialog);
    test::LoadResult r;
    r.Opened = OpenInputFile(r.State->Input, in.Path);
    r.Loaded = r.Opened && test::LoadOpened(*r.State, host, LoadMode::Full, {}, true);
    EXPECT_TRUE(r.Loaded) << in.Path;
    FlushWorkingFile(r.State->Listing);
    std::string text = ReadFileText(r.State->Listing.WorkingFile.Path());
    ReleaseAll(*r.State);
    return text;
}

std::vector<std::string> Args(const Input& in, std::vector<std::string> more) {
    std::vector<std::string> args = in.Mode;
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(in.Path);
    return args;
}

struct Result {
    int Status = -1;
    std::string Out, Err;
};

// The tool with its stdout opened on path with flags.
Result ToFile(const TempDir& dir, const std::vector<std::string>& args, const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | flags, 0644);
    const std::string err = (dir.Path() / "err.txt").string();
    Result r;
    r.Status = test::WaitTool(test::SpawnTool(args, fd, err));
    ::close(fd);
    r.Out = ReadFileText(path);
    r.Err = ReadFileText(err);
    return r;
}

// The tool with its stdout on a pipe that the test reads.
Result ThroughPipe(const TempDir& dir, const std::vector<std::string>& args) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const std::string err = (dir.Path() / "err.txt").string();
    const pid_t pid = test::SpawnTool(args, ends[1], err);
    ::close(ends[1]);
    Result r;
    r.Out = test::ReadAll(ends[0]);
    ::close(ends[0]);
    r.Status = test::WaitTool(pid);
    r.Err = ReadFileText(err);
    return r;
}

// The tool writing into a FIFO that the test reads.
Result IntoFifo(const TempDir& dir, std::vector<std::string> args) {
    const std::filesystem::path fifo = dir.Path() / "out.fifo";
    if (::mkfifo(fifo.c_str(), 0600) != 0) return {};
    args.insert(args.begin(), {"-o", fifo.string()});
    const std::string err = (dir.Path() / "err.txt").string();
    // The reader waits before the tool starts: a FIFO that nobody reads is refused at once.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int out = ::open((dir.Path() / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = test::SpawnTool(args, out, err);
    ::close(out);
    Result r;
    r.Out = test::ReadFifoFrom(fd, pid, r.Status);
    ::close(fd);
    r.Err = ReadFileText(err);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)); // still a FIFO, not replaced by a file
    std::filesystem::remove(fifo);
    return r;
}

TEST(OutputPaths, EveryWayOutCarriesTheCoreListingByteForByte) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "out");
    const std::string target = (dir.Path() / "out" / "listing.alf").string();
    const std::string stdoutFile = (dir.Path() / "stdout.alf").string();
    const mode_t mask = ::umask(027);
    for (const Input& in : Inputs(dir)) {
        const std::string listing = CoreListing(in);
        ASSERT_GT(listing.size(), 1000u) << in.Path;
        struct Way {
            const char* Name;
            std::function<Result()> Go;
            std::string Expected;
        };
        const std::string prefix = "kept before the listing\n";
        const Way ways[] = {
            {"stdout to a file", [&] { return ToFile(dir, Args(in, {}), stdoutFile, O_TRUNC); }, listing},
            {"stdout appending",
             [&] {
                 dir.Write("stdout.alf", {prefix.begin(), prefix.end()});
                 return ToFile(dir, Args(in, {}), stdoutFile, O_APPEND);
             },
             prefix + listing},
            {"stdout to a pipe", [&] { return ThroughPipe(dir, Args(in, {})); }, listing},
            {"-o a new file",
             [&] {
                 std::filesystem::remove(target);
                 Result r = ThroughPipe(dir, Args(in, {"-o", target}));
                 r.Out += ReadFileText(target);
                 return r;
             },
             listing},
            {"-o over a longer file",
             [&] {
                 dir.Write("out/listing.alf", std::vector<unsigned char>(listing.size() + 99, 'x'));
                 Result r = ThroughPipe(dir, Args(in, {"-o", target}));
                 r.Out += ReadFileText(target);
                 return r;
             },
             listing},
            {"-o a FIFO", [&] { return IntoFifo(dir, Args(in, {})); }, listing},
            {"-o a link to a file elsewhere",
             [&] {
                 // Written through: the link stays, the file it names gets the listing.
                 const std::filesystem::path link = dir.Path() / "out" / "link.alf";
                 dir.Write("linked.alf", {'o', 'l', 'd'});
                 std::filesystem::create_symlink("../linked.alf", link);
                 Result r = ThroughPipe(dir, Args(in, {"-o", link.string()}));
                 r.Out += ReadFileText(dir.Path() / "linked.alf");
                 EXPECT_TRUE(std::filesystem::is_symlink(link));
                 std::filesystem::remove(link);
                 return r;
             },
             listing},
        };
        for (const Way& way : ways) {
            const Result r = way.Go();
            EXPECT_EQ(r.Status, 0) << way.Name << " " << in.Path << "\n" << r.Err;
            EXPECT_EQ(r.Err, "") << way.Name << " " << in.Path;
            EXPECT_TRUE(r.Out == way.Expected) << way.Name << " " << in.Path << ": " << r.Out.size() << " bytes where "
                                               << way.Expected.size() << " belong";
            EXPECT_TRUE(dir.HiddenFiles().empty()) << way.Name;
        }
        // The renamed working file has the mode of a file the tool would have created.
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << in.Path;
        std::filesystem::remove(target);
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "out")) << "no working file left beside it";
        std::filesystem::remove(dir.Path() / "linked.alf");
    }
    ::umask(mask);
}

// Hidden names in folder: working files.
std::vector<std::string> HiddenIn(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
    return out;
}

TEST(OutputPaths, AnInterruptedRunLeavesNeitherWorkingFileNorTarget) {
    TempDir dir;
    const std::string input = dir.Write("big.bin", RandomBytes(16 << 20));
    const std::filesystem::path out = dir.Path() / "out";
    std::filesystem::create_directory(out);
    const std::string target = (out / "listing.alf").string();
    for (const int sig : EndingSignals) {
        SCOPED_TRACE(strsignal(sig));
        const int null = ::open("/dev/null", O_WRONLY);
        const pid_t pid =
            test::SpawnTool({"--32", "-o", target, input}, null, (dir.Path() / "err.txt").string(), test::NoCoreFiles);
        ::close(null);
        // Stopped once the walk has written into the working file beside the target.
        bool writing = false;
        for (int i = 0; i < 20000 && !writing; ++i) {
            for (const std::string& name : HiddenIn(out)) {
                std::error_code ec;
                writing = writing || std::filesystem::file_size(out / name, ec) > 0;
            }
            if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_TRUE(writing) << "no working file appeared beside the target";
        ::kill(pid, sig);
        EXPECT_EQ(test::WaitTool(pid), 128 + sig) << "the run ended before it was stopped";
        EXPECT_TRUE(HiddenIn(out).empty());
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

// A write of the working file that fails (here at a file size limit, as on a full disk) fails
// the run: the listing is not whole, so it reaches neither the target nor stdout.
TEST(OutputPaths, AFailedWriteOfTheWorkingFileFailsTheRun) {
    TempDir dir;
    const std::string input = dir.Write("code.bin", RandomBytes(200000));
    const auto limited = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {256 << 10, 256 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const std::string target = (dir.Path() / "out.alf").string();
    struct Case {
        std::vector<std::string> Args;
        std::string Named;
    };
    for (const Case& c : {Case{{"-o", target}, target}, Case{{}, "stdout"}}) {
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--32", input});
        const std::string out = (dir.Path() / "stdout.txt").string();
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string err = (dir.Path() / "err.txt").string();
        const int status = test::WaitTool(test::SpawnTool(args, fd, err, limited));
        ::close(fd);
        const std::string text = ReadFileText(err);
        EXPECT_EQ(status, 1) << c.Named;
        EXPECT_EQ(text.rfind("Orlenix User Message: Disassembly is only ", 0), 0u) << text;
        EXPECT_NE(text.find("\nError: Could Not Write Listing File\nzorbix-dasm: " + c.Named + ": File too large\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(ReadFileText(out), "");
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_TRUE(dir.HiddenFiles().empty());
    }
}

} // namespace
} // namespace zorbix
