/*
 * Runs the batch tool and checks what its caller can see: the exit status, stdout, stderr and the
 * files left behind. A test that needs files makes a TempDir first, writes its input there and
 * then names files relative to it, so an -o out.alf turns up under dir.Path(). The status tells
 * the outcomes apart: 0 for a listing, 1 for a load or write that failed, 2 for a wrong command
 * line. Error texts are mostly compared whole, so an extra message fails a test as surely as a
 * missing one. Many tests end by asking HiddenFiles() whether the working file is gone, after
 * failures as well as successes.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/pe_builder.h"
#include "output/open_project.h"
#include "output/project_names.h"
#include "output/project_test_support.h"
#include "support/device_node.h"
#include "support/run_tool.h"
#include "support/scripted_host.h"
#include "support/spawn_tool.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using test::RunTool;
using test::ShellQuote;
using test::TempDir;

// The offset on the command line is hexadecimal: 10 skips 0x10 of the 0x30 bytes, which leaves the
// code size of 0x20 that the header must show.
TEST(BatchTool, WritesTheListingOfARawBinaryWithCrLfLineEnds) {
    TempDir dir;
    std::string path = dir.Write("code.bin", std::vector<unsigned char>(0x30, 0x90));
    test::ToolRun r = RunTool("--offset 10 " + ShellQuote(path));
    ASSERT_EQ(r.Status, 0) << r.Err;
    // rfind with position 0 can match only at the start, so a result of 0 means the output begins
    // with this text. The other tests check the first line in the same way.
    EXPECT_EQ(r.Out.rfind("Disassembly of File: code.bin\r\nCode Offset = 00000010, Code Size = 00000020\r\n", 0), 0u);
    // The literals join into one string, so these lines must follow each other directly, each
    // ended by CR LF.
    EXPECT_NE(r.Out.find("\r\n+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++\r\n"
                         "//********************** Start of Code in Object BinaryCode **************\r\n"
                         "Program Entry Point Not Available\r\n"),
              std::string::npos);
    EXPECT_EQ(r.Err, "");
    EXPECT_TRUE(dir.HiddenFiles().empty()); // the working file is gone
}

TEST(BatchTool, WritesToAFileWithDashO) {
    TempDir dir;
    std::string path = dir.Write("code.bin", std::vector<unsigned char>(8, 0xC3));
    test::ToolRun r = RunTool("--32 -o out.alf " + ShellQuote(path));
    ASSERT_EQ(r.Status, 0) << r.Err;
    // With -o nothing of the listing goes to stdout as well.
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(test::ReadFileText(dir.Path() / "out.alf").rfind("Disassembly of File: code.bin\r\n", 0), 0u);
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

// The listing's file takes the disk space of its bytes: the space claimed ahead of the writes
// is given back at the end (a raw file of 64 KB of code lists in some megabytes).
TEST(BatchTool, TheListingTakesNoMoreDiskSpaceThanItsBytes) {
    TempDir dir;
    std::string path = dir.Write("code.bin", std::vector<unsigned char>(0x10000, 0x90));
    test::ToolRun r = RunTool("--32 -o out.alf " + ShellQuote(path));
    ASSERT_EQ(r.Status, 0) << r.Err;
    struct stat file {};
    ASSERT_EQ(::stat((dir.Path() / "out.alf").c_str(), &file), 0);
    // Each 0x90 is a one-byte instruction, so 0x10000 of them make as many lines; at more than 32
    // bytes a line the listing passes 2 MB. A small file would prove little, because the check
    // below allows a whole megabyte of slack.
    EXPECT_GT(file.st_size, 2 << 20);
    // st_blocks counts units of 512 bytes whatever the block size of the file system. The extra
    // megabyte leaves room for rounding up to whole blocks.
    EXPECT_LT(std::uint64_t(file.st_blocks) * 512, std::uint64_t(file.st_size) + (1u << 20));
}

// A target that is not a regular file (a pipe here, /dev/null in use) is written where it
// stands and stays what it was.
TEST(BatchTool, WritesIntoAPipeWithoutReplacingIt) {
    TempDir dir;
    std::string path = dir.Write("code.bin", std::vector<unsigned char>(8, 0xC3));
    const std::filesystem::path pipe = dir.Path() / "out.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened for reading without waiting, so the tool's open for writing does not block; the
    // short listing fits in the pipe's buffer.
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    test::ToolRun r = RunTool("--32 -o out.fifo " + ShellQuote(path));
    std::string got;
    char block[4096];
    // The tool has ended by now, so the pipe has no writer left and read returns 0 once the buffer
    // is drained. An error gives -1 and ends the loop too.
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
        got.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(got.rfind("Disassembly of File: code.bin\r\n", 0), 0u);
    EXPECT_NE(got.find("End Of Listing"), std::string::npos);
    // A finished file renamed over the target would have left a regular file here.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(dir.HiddenFiles().empty()); // the working file is gone
}

TEST(BatchTool, FailedLoadsExitWithOneAndTheirMessage) {
    TempDir dir;
    std::string data = dir.Write("data.bin", std::vector<unsigned char>(0x20, 0));
    std::string empty = dir.Write("empty.bin", {});
    // A FIFO without a writer: refused at once, never waited on.
    const std::string fifo = (dir.Path() / "in.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        // Args is shell text, so paths from outside the test are quoted in it; Err is the whole of
        // stderr.
        std::string Args;
        std::string Err;
    };
    // The input may stand before or after its options. Offset 20 is the first one refused for a
    // file of 0x20 bytes, where 1F is the last that fits. /dev/zero has no end, so it has to be
    // turned down by its type and not by reading it.
    const Case cases[] = {
        {ShellQuote(data) + " --offset 2X", "Error: File Offset Entry 2X Is An Invalid Hex Number\n"},
        {"--offset 20 " + ShellQuote(data), "Error: File Offset 20 Is Greater or Equal to File Size 20\n"},
        {"missing.exe", "Error: Could Not Get File Handle\nzorbix-dasm: missing.exe: No such file or directory\n"},
        {ShellQuote(dir.Path().string()),
         "Error: Could Not Get File Handle\nzorbix-dasm: " + dir.Path().string() + ": Is a directory\n"},
        {"/dev/zero", "Error: Could Not Get File Handle\nzorbix-dasm: /dev/zero: Not a regular file\n"},
        {ShellQuote(fifo), "Error: Could Not Get File Handle\nzorbix-dasm: " + fifo + ": Not a regular file\n"},
        {ShellQuote(empty), "Orlenix Message: This File Is Empty, Which Cannot Be Disassembled\n"},
    };
    for (const Case& c : cases) {
        test::ToolRun r = RunTool(c.Args + " -o out.alf");
        EXPECT_EQ(r.Status, 1) << c.Args;
        EXPECT_EQ(r.Err, c.Err) << c.Args;
        // The target is named in each run, yet a failed load must not leave even an empty listing
        // there.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.alf")) << c.Args;
        EXPECT_TRUE(dir.HiddenFiles().empty()) << c.Args;
    }
}

// A target that cannot take the listing fails the run before the load: the bad offset below
// would otherwise have its own message.
TEST(BatchTool, ATargetThatCannotTakeTheListingFailsBeforeAnyWork) {
    TempDir dir;
    const std::string data = dir.Write("data.bin", std::vector<unsigned char>(0x20, 0x90));
    const std::string folder = dir.Path().string();
    struct Case {
        std::string Target;
        std::string Reason;
    };
    // A missing folder, a file used as a folder and a folder that takes no new files each keep the
    // system's own reason. The last two cases spell the input in two ways, so comparing the names
    // as text would let ./data.bin through.
    const Case cases[] = {
        {"missing/out.alf", "cannot create files in " + folder + "/missing: No such file or directory"},
        {"data.bin/out.alf", "cannot create files in " + folder + "/data.bin: Not a directory"},
        {"/proc/out.alf", "cannot create files in /proc: No such file or directory"},
        {folder, folder + ": Is a directory"},
        {"data.bin", "data.bin: It is the input file"},
        {"./data.bin", "./data.bin: It is the input file"},
    };
    for (const Case& c : cases) {
        test::ToolRun r = RunTool("--offset 2X -o " + ShellQuote(c.Target) + " data.bin");
        EXPECT_EQ(r.Status, 1) << c.Target;
        // The whole text is compared, so this also shows that the message about offset 2X did not
        // appear.
        EXPECT_EQ(r.Err, "Error: Could Not Write Listing File\nzorbix-dasm: " + c.Reason + "\n");
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(dir.HiddenFiles().empty()) << c.Target;
    }
    EXPECT_EQ(test::ReadFileText(data), std::string(0x20, '\x90')); // the input is untouched
}

// A write that fails or stops short is an error, whether into a device or into stdout.
TEST(BatchTool, AFailedWriteOfTheListingIsNeverSuccess) {
    TempDir dir;
    const std::string data = dir.Write("code.bin", std::vector<unsigned char>(0x40, 0x90));
    // A device node of the test's own in the TempDir: a tool that replaced its target would not
    // touch the system's /dev/full.
    const std::optional<std::string> full = test::MakeDevice(dir.Path(), "myfull", test::FullDevice);
    if (!full) GTEST_SKIP() << "making a device node needs root";
    test::ToolRun device = RunTool("--32 -o " + ShellQuote(*full) + " code.bin");
    EXPECT_EQ(device.Status, 1);
    EXPECT_EQ(device.Err, "Error: Could Not Write Listing File\nzorbix-dasm: " + *full + ": No space left on device\n");
    const std::string err = (dir.Path() / "err.txt").string();
    const int deviceFull = ::open(full->c_str(), O_WRONLY);
    // The same device again, now handed over as the tool's stdout. The tool has no path for it, so
    // the message below says stdout instead.
    EXPECT_EQ(test::WaitTool(test::SpawnTool({"--32", "code.bin"}, deviceFull, err)), 1);
    ::close(deviceFull);
    EXPECT_EQ(test::ReadFileText(err),
              "Error: Could Not Write Listing File\nzorbix-dasm: stdout: No space left on device\n");
    // Neither run may have put a regular file in the place of the device.
    EXPECT_TRUE(std::filesystem::is_character_file(*full));
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

// A reader that goes away ends the tool as it ends any filter: by SIGPIPE, without a word, and
// with its working file gone. Started with SIGPIPE ignored, it tells the failed write instead.
TEST(BatchTool, AReaderThatGoesAwayEndsTheToolQuietly) {
    TempDir dir;
    dir.Write("code.bin", std::vector<unsigned char>(0x40, 0x90));
    const std::string err = (dir.Path() / "err.txt").string();
    struct Case {
        std::function<void()> InChild;
        int Status;
        std::string Err;
    };
    // A death by signal is reported as a shell does it, 128 plus the signal's number. An ignored
    // signal stays ignored across exec, so in the second case the write returns an error that the
    // tool can tell.
    const Case cases[] = {
        {{}, 128 + SIGPIPE, ""},
        {[] { ::signal(SIGPIPE, SIG_IGN); }, 1,
         "Error: Could Not Write Listing File\nzorbix-dasm: stdout: Broken pipe\n"},
    };
    for (const Case& c : cases) {
        int ends[2];
        // The reading end is closed before the tool starts, so its first write already meets a
        // broken pipe. Closed later, the short listing could fit in the pipe's buffer and the run
        // would succeed.
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        EXPECT_EQ(test::WaitTool(test::SpawnTool({"--32", "code.bin"}, ends[1], err, c.InChild)), c.Status);
        ::close(ends[1]);
        EXPECT_EQ(test::ReadFileText(err), c.Err);
        EXPECT_TRUE(dir.HiddenFiles().empty());
    }
}

// The listing and its project file as the Save command writes them, ready to be opened.
TEST(BatchTool, WritesTheProjectBesideTheListingWithDashDashProject) {
    TempDir dir;
    std::string path = dir.Write("code.bin", std::vector<unsigned char>(0x40, 0x90));
    // The same run without a project, kept for comparison: --project must not change a byte of the
    // listing.
    test::ToolRun plain = RunTool("--offset 10 " + ShellQuote(path));
    test::ToolRun r = RunTool("--offset 10 --project -o code.alf " + ShellQuote(path));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(test::ReadFileText(dir.Path() / "code.alf"), plain.Out);
    auto opened = std::make_unique<DisassemblyState>();
    test::ScriptedHost host;
    EXPECT_TRUE(OpenProjectFile(*opened, host, (dir.Path() / "code.opj").string()));
    // The offset given to the tool must come back from the project file, or the reopened program
    // would be read from another place.
    EXPECT_EQ(opened->Image.CodeFileOffset, 0x10u);
    ReleaseAll(*opened);
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

// A project of a program with more dots in its name keeps the extension after the last one, so
// that it finds its program again.
TEST(BatchTool, AProjectOfANameWithSeveralDotsReopens) {
    // Only the last extension gives way: my.prog.exe is listed as my.prog.alf, and tool.com.bin
    // keeps its .com inside the name. The name without a dot simply gains one.
    TempDir dir;
    const std::pair<std::string, std::string> cases[] = {{"my.prog.exe", "my.prog.alf"},
                                                         {"a.b.c.dll", "a.b.c.alf"},
                                                         {"tool.com.bin", "tool.com.alf"},
                                                         {"plain", "plain.alf"}};
    for (const auto& [program, listing] : cases) {
        const std::string path = dir.Write(program, test::ProjectPe());
        const test::ToolRun r = RunTool("--project -o " + listing + " " + program);
        ASSERT_EQ(r.Status, 0) << program << r.Err;
        auto opened = test::OpenProject(ProjectPathFor((dir.Path() / listing).string()));
        EXPECT_TRUE(opened->Opened) << program;
        // The tool was given the bare name, but the opened project must lead to the very path the
        // program was written to.
        EXPECT_EQ(opened->State->Input.InputPath, path);
        EXPECT_TRUE(opened->Host.Messages.empty()) << program;
    }
}

TEST(BatchTool, ASaveThatIsRefusedOrFailsExitsWithOne) {
    TempDir dir;
    std::string path = dir.Write("code.bin", std::vector<unsigned char>(0x40, 0x90));
    // Refused in turn are a listing named like its own project file, a listing over the input, and
    // a folder that does not exist. In the last case the error names code.opj, not the listing.
    const std::pair<std::string, std::string> cases[] = {
        {"code.opj", "Error: Cannot Save the Listing as code.opj: Its Project File Would Take the Same Name\n"},
        {"code.bin", "Error: Cannot Save the Listing over " + path + ": It Is the File Being Disassembled\n"},
        {"missing/code.alf", "Error: Could Not Create Project File missing/code.opj\n"
                             "zorbix-dasm: missing/code.opj: No such file or directory\n"},
    };
    for (const auto& [output, err] : cases) {
        test::ToolRun r = RunTool("--project -o " + output + " " + ShellQuote(path));
        EXPECT_EQ(r.Status, 1) << output;
        EXPECT_EQ(r.Err, err) << output;
    }
    // Both code.opj and code.bin would have their project at this path, so one check after the
    // loop covers the two refusals.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "code.opj"));
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

TEST(BatchTool, UsageErrorsExitWithTwo) {
    // In order: no input, two modes at once, two inputs, an unknown option, -o without a value, -o
    // with an empty one, a second input after the double dash, and --project without -o. No file
    // named x is needed, since the command line is refused before any input matters.
    for (const char* args : {"", "--16 --32 x", "a b", "--bogus x", "-o", "-o '' x", "x -- y", "--project x"}) {
        test::ToolRun r = RunTool(args);
        EXPECT_EQ(r.Status, 2) << args;
        EXPECT_NE(r.Err.find("usage: zorbix-dasm"), std::string::npos) << args;
    }
    EXPECT_EQ(RunTool("--help").Status, 0);
}

// Without the double dash the leading hyphen would make this name look like an option.
TEST(BatchTool, DoubleDashTakesTheNextArgumentAsInput) {
    TempDir dir;
    dir.Write("-code.bin", std::vector<unsigned char>(8, 0xC3));
    test::ToolRun r = RunTool("--32 -- -code.bin");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("Disassembly of File: -code.bin\r\n", 0), 0u);
}

TEST(BatchTool, APeFileOfAnotherProcessorIsListedAfterItsMessage) {
    TempDir dir;
    fixtures::PeImage image;
    image.Machine = 0x0184;
    image.EntryPointRva = 0x1000;
    image.Sections.push_back({".text", 0x1000, fixtures::PeCode, fixtures::Bytes(0x10, 0xC3)});
    dir.Write("alpha.exe", fixtures::BuildPe(image));
    test::ToolRun r = RunTool("alpha.exe");
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The message goes to stderr and leaves the status at 0, so stdout still holds a listing and
    // nothing else.
    EXPECT_EQ(r.Err, "Orlenix Message: This PE File Is Built for the Alpha AXP Processor (Machine 0184h), Not "
                     "for x86.\n\nIts Header, Objects, Imports and Exports Are Listed as Usual; Its Code Is "
                     "Listed as x86 Code.\n");
    EXPECT_EQ(r.Out.rfind("Disassembly of File: alpha.exe\r\n", 0), 0u);
    // The code starts at RVA 0x1000 and is listed at 00401000, the image base of 00400000 added.
    // The byte C3 stands there as x86 code despite the other machine number.
    EXPECT_NE(r.Out.find(":00401000 C3"), std::string::npos);
    EXPECT_NE(r.Out.find(":FFFFFFFF    End Of Listing"), std::string::npos);
}

} // namespace
} // namespace zorbix
