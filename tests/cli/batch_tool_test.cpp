#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using test::RunTool;
using test::ShellQuote;
using test::TempDir;

TEST(BatchTool, WritesTheListingOfARawBinaryWithCrLfLineEnds) {
    TempDir dir;
    std::string path = dir.Write("code.bin", std::vector<unsigned char>(0x30, 0x90));
    test::ToolRun r = RunTool("--offset 10 " + ShellQuote(path));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("Disassembly of File: code.bin\r\nCode Offset = 00000010, Code Size = 00000020\r\n", 0), 0u);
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
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(test::ReadFileText(dir.Path() / "out.alf").rfind("Disassembly of File: code.bin\r\n", 0), 0u);
    EXPECT_TRUE(dir.HiddenFiles().empty());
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
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
        got.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(got.rfind("Disassembly of File: code.bin\r\n", 0), 0u);
    EXPECT_NE(got.find("End Of Listing"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.fifo.part"));
}

TEST(BatchTool, FailedLoadsExitWithOneAndTheirMessage) {
    TempDir dir;
    std::string data = dir.Write("data.bin", std::vector<unsigned char>(0x20, 0));
    std::string empty = dir.Write("empty.bin", {});
    struct Case {
        std::string Args;
        std::string Err;
    };
    const Case cases[] = {
        {ShellQuote(data) + " --offset 2X", "Error: File Offset Entry 2X Is An Invalid Hex Number\n"},
        {"--offset 20 " + ShellQuote(data), "Error: File Offset 20 Is Greater or Equal to File Size 20\n"},
        {ShellQuote((dir.Path() / "missing.exe").string()), "Error: Could Not Get File Handle\n"},
        {ShellQuote(empty), ""},
    };
    for (const Case& c : cases) {
        test::ToolRun r = RunTool(c.Args + " -o out.alf");
        EXPECT_EQ(r.Status, 1) << c.Args;
        EXPECT_EQ(r.Err, c.Err) << c.Args;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.alf")) << c.Args;
        EXPECT_TRUE(dir.HiddenFiles().empty()) << c.Args;
    }
}

TEST(BatchTool, UsageErrorsExitWithTwo) {
    for (const char* args : {"", "--16 --32 x", "a b", "--bogus x", "-o"}) {
        test::ToolRun r = RunTool(args);
        EXPECT_EQ(r.Status, 2) << args;
        EXPECT_NE(r.Err.find("usage: zorbix-dasm"), std::string::npos) << args;
    }
    EXPECT_EQ(RunTool("--help").Status, 0);
}

} // namespace
} // namespace zorbix
