// The batch tool's ways in from its command line and its standard descriptors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using test::RunTool;
using test::ShellQuote;
using test::TempDir;

// The tool run by the shell with redirections of its own: closing ones among them.
test::ToolRun RunWithRedirections(const TempDir& dir, const std::string& args, const std::string& redirections) {
    const std::string out = (dir.Path() / "run.out").string(), err = (dir.Path() / "run.err").string();
    // Opened first so that the redirections the case names come after them and win.
    const std::string command = ShellQuote(ZORBIX_DASM_PATH) + " " + args + " >" + ShellQuote(out) + " 2>" +
                                ShellQuote(err) + " " + redirections;
    const int raw = std::system(command.c_str());
    test::ToolRun r;
    r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.Out = test::ReadFileText(out);
    r.Err = test::ReadFileText(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

// A closed stdin or stdout is no place for the input or the working file: a closed stdout fails
// the listing as it fails alone, whatever else is closed, and nothing lands in the input.
TEST(CommandLine, ClosedStandardDescriptorsTakeNoFileOfTheTools) {
    TempDir dir;
    const std::vector<unsigned char> code(0x40, 0xC3);
    dir.Write("code.bin", code);
    struct Case {
        std::string Redirections;
        int Status;
        bool ListingOnStdout;
        std::string Err;
    };
    const std::string failed = "Error: Could Not Write Listing File\nzorbix-dasm: stdout: Bad file descriptor\n";
    const Case cases[] = {
        {">&-", 1, false, failed}, {"<&- >&-", 1, false, failed},  {"<&-", 0, true, ""},
        {"<&- 2>&-", 0, true, ""}, {"<&- >&- 2>&-", 1, false, ""},
    };
    for (const Case& c : cases) {
        const test::ToolRun r = RunWithRedirections(dir, "--32 code.bin", c.Redirections);
        EXPECT_EQ(r.Status, c.Status) << c.Redirections;
        EXPECT_EQ(r.Out.rfind("Disassembly of File: code.bin\r\n", 0) == 0, c.ListingOnStdout) << c.Redirections;
        EXPECT_EQ(r.Err, c.Err) << c.Redirections;
        EXPECT_EQ(test::ReadFileText(dir.Path() / "code.bin"), std::string(code.begin(), code.end()));
        EXPECT_TRUE(dir.HiddenFiles().empty()) << c.Redirections;
    }
}

// --help and --version succeed only when stdout takes their text.
TEST(CommandLine, HelpAndVersionFailWhenStdoutDoesNotTakeThem) {
    TempDir dir;
    struct Case {
        std::string Args;
        int Status;
        std::string Err;
    };
    const Case cases[] = {
        {"--help", 0, ""},
        {"--version", 0, ""},
        {"--help >/dev/full", 1, "zorbix-dasm: stdout: No space left on device\n"},
        {"--version >/dev/full", 1, "zorbix-dasm: stdout: No space left on device\n"},
        {"--help >&-", 1, "zorbix-dasm: stdout: Bad file descriptor\n"},
        {"--version >&-", 1, "zorbix-dasm: stdout: Bad file descriptor\n"},
    };
    for (const Case& c : cases) {
        const std::size_t space = c.Args.find(' ');
        const std::string args = c.Args.substr(0, space);
        const test::ToolRun r =
            RunWithRedirections(dir, args, space == std::string::npos ? std::string() : c.Args.substr(space + 1));
        EXPECT_EQ(r.Status, c.Status) << c.Args;
        EXPECT_EQ(r.Err, c.Err) << c.Args;
        if (c.Status == 0) {
            EXPECT_EQ(r.Out.rfind(args == "--help" ? "usage: zorbix-dasm" : "zorbix-dasm (", 0), 0u) << c.Args;
        }
    }
}

// --offset takes any number of leading zeros; a number that does not fit 32 bits is a usage
// error, and a text that is no number the dialog's message.
TEST(CommandLine, OffsetsTakeLeadingZerosAndFitThirtyTwoBits) {
    TempDir dir;
    dir.Write("code.bin", std::vector<unsigned char>(0x40, 0x90));
    struct Case {
        std::string Offset;
        int Status;
        std::string Listed; // the second line of the listing
        std::string Err;
    };
    const std::string usage = "\nusage: zorbix-dasm";
    const Case cases[] = {
        {"00000000000000000001", 0, "Code Offset = 00000001, Code Size = 0000003F", ""},
        {"0000000000000000000000000000003f", 0, "Code Offset = 0000003F, Code Size = 00000001", ""},
        {"000000000", 0, "Code Offset = 00000000, Code Size = 00000040", ""},
        {"00000010", 0, "Code Offset = 00000010, Code Size = 00000030", ""},
        {"100000000", 2, "", "zorbix-dasm: --offset 100000000: more than 32 bits" + usage},
        {"0000FFFFFFFFF", 2, "", "zorbix-dasm: --offset 0000FFFFFFFFF: more than 32 bits" + usage},
        {"00000000123456789z", 1, "", "Error: File Offset Entry 123456789z Is An Invalid Hex Number\n"},
        {"0000000000000040", 1, "", "Error: File Offset 40 Is Greater or Equal to File Size 40\n"},
    };
    for (const Case& c : cases) {
        const test::ToolRun r = RunTool("--offset " + c.Offset + " code.bin");
        EXPECT_EQ(r.Status, c.Status) << c.Offset;
        EXPECT_EQ(r.Err.substr(0, c.Err.size()), c.Err) << c.Offset;
        const std::size_t first = r.Out.find("\r\n");
        const std::string second = first == std::string::npos ? "" : r.Out.substr(first + 2, c.Listed.size());
        EXPECT_EQ(second, c.Listed) << c.Offset;
    }
}

// Control characters of file names and arguments reach the terminal quoted, in the failure's own
// line and in messages alike.
TEST(CommandLine, ControlCharactersOfNamesReachTheTerminalQuoted) {
    TempDir dir;
    const std::string odd = "red\x1b[31m\x07\nline\x7f";
    const std::string quoted = "red\\x1B[31m\\x07\\x0Aline\\x7F";
    dir.Write(odd + ".bin", std::vector<unsigned char>(0x10, 0x90));
    dir.Write("p.bin", std::vector<unsigned char>(0x10, 0x90));
    struct Case {
        std::string Args, Err;
    };
    const Case cases[] = {
        {ShellQuote("missing" + odd),
         "Error: Could Not Get File Handle\nzorbix-dasm: missing" + quoted + ": No such file or directory\n"},
        {"--offset " + ShellQuote("1\x1b]2;" + std::string(9, 'F')) + " p.bin",
         "Error: File Offset Entry 1\\x1B]2;FFFFFFFFF Is An Invalid Hex Number\n"},
        {"--offset " + ShellQuote("\x1b") + " " + ShellQuote(odd + ".bin"),
         "Error: File Offset Entry \\x1B Is An Invalid Hex Number\n"},
    };
    for (const Case& c : cases) {
        const test::ToolRun r = RunTool(c.Args);
        EXPECT_EQ(r.Err.substr(0, c.Err.size()), c.Err) << c.Args;
        EXPECT_EQ(r.Err.find('\x1b'), std::string::npos) << c.Args;
    }
}

} // namespace
} // namespace zorbix
