// The batch tool lists the header of an NE file.
#include <gtest/gtest.h>

#include "analysis/ne_test_support.h"
#include "support/run_tool.h"

namespace zorbix {
namespace {

// Runs the batch tool on a built NE file and checks its exit status, error output and printed
// header, which covers the way from command line to output.
TEST(NeBatchTool, WritesTheNeHeader) {
    test::TempDir dir;
    const std::string path = test::WriteNe(dir, fixtures::BuildNe(fixtures::SampleNe()), "sample.dll");
    test::ToolRun r = test::RunTool(test::ShellQuote(path));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The tool ends its lines with carriage return and line feed.
    EXPECT_EQ(r.Out.rfind("Disassembly of File: sample.dll\r\n\r\n\r\n"
                          "+++++++++++++++++++ SEGMENT INFO ++++++++++++++++++++++++\r\n"
                          "Number of Code/Data Segments = 03\r\n\r\n"
                          "    CSEG001  File Offset: 00000160  Size:0040  Flags:0x0100 -> CODE, FIXED\r\n",
                          0),
              0u)
        << r.Out;
    EXPECT_NE(r.Out.find("\r\n Addr:0002.0000 Ord:0004d Type:FFh Name: ADDPROC {Exported}\r\n"), std::string::npos);
    EXPECT_NE(r.Out.find("\r\n Addr:0002.0018 Ord:0006d Type:FFh Name: FUNC001 \r\n\r\n\r\n"
                         "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++\r\n"
                         "Program Entry Point = 0001:0000\r\n\r\n\r\n"),
              std::string::npos);
    // No working file may stay behind beside the input.
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

} // namespace
} // namespace zorbix
