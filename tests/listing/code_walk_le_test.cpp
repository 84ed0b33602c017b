// LE listings: one object "Linear Executable" at address 0, a banner at each object's start,
// and an instruction that runs across an object start withdrawn in favour of data bytes.
#include <gtest/gtest.h>

#include "analysis/le_test_support.h"
#include "listing/listing_store.h"

namespace zorbix {
namespace {

bool IsObjectBanner(const std::string& line) {
    return line.rfind("************************ Start of Code in Object", 0) == 0;
}

TEST(CodeWalkLe, ObjectsGetTheirBannersAndACrossingInstructionBecomesData) {
    test::LoadedLe le(fixtures::DriverWithThreeObjects());
    ASSERT_TRUE(le.Result.Loaded);
    const std::vector<std::string> lines = le.Lines();
    std::vector<std::size_t> banners;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (IsObjectBanner(lines[i])) banners.push_back(i);
    ASSERT_EQ(banners.size(), 3u);
    EXPECT_EQ(lines[banners[0]], "************************ Start of Code in Object01: LCOD **************");
    EXPECT_EQ(lines[banners[1]], "************************ Start of Code in Object02: LDAT **************");
    EXPECT_EQ(lines[banners[2]], "************************ Start of Code in Object03:  n/a **************");
    for (std::size_t k = 0; k < 3; ++k) {
        char address[16];
        std::snprintf(address, sizeof address, ":%08X ", fixtures::DriverObjectStarts[k]);
        EXPECT_EQ(lines[banners[k] - 1], "");
        EXPECT_EQ(lines[banners[k] + 1], "");
        EXPECT_EQ(lines[banners[k] + 2].substr(0, 10), address) << k;
    }
    // The 5-byte instruction at 1FFE ran 3 bytes into the second object: its two bytes in the
    // first object are shown as data, then a blank line before the banner's own blank line.
    const std::uint32_t crossing = fixtures::DriverCrossingAddress;
    char first[16], second[16];
    std::snprintf(first, sizeof first, ":%08X ", crossing);
    std::snprintf(second, sizeof second, ":%08X ", crossing + 1);
    EXPECT_EQ(lines[banners[1] - 4].substr(0, 10), first);
    EXPECT_EQ(lines[banners[1] - 4].substr(10), "B8                      db B8");
    EXPECT_EQ(lines[banners[1] - 3].substr(0, 10), second);
    EXPECT_EQ(lines[banners[1] - 3].substr(12, 25), "                      db ");
    EXPECT_EQ(lines[banners[1] - 2], "");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(first, 0) == 0; }),
              1);
    EXPECT_EQ(le.State().Strings.StringRefCount, 0u);
}

TEST(CodeWalkLe, TheWithdrawnLineLeavesTheWorkingFileToo) {
    test::LoadedLe le(fixtures::DriverWithThreeObjects());
    ASSERT_TRUE(le.Result.Loaded);
    DisassemblyState& s = le.State();
    FlushWorkingFile(s.Listing);
    std::string text = test::ReadFileText(s.Listing.WorkingFile.Path());
    // The file holds exactly the indexed lines, each with its line end, in order.
    std::string expected;
    for (std::uint32_t n = 0; n < s.Listing.LinesStored; ++n) {
        EXPECT_EQ(s.Listing.LineIndex[n] & LineOffsetMask, expected.size()) << n;
        expected += test::LineText(s.Listing, n) + "\r\n";
    }
    EXPECT_EQ(text, expected);
}

} // namespace
} // namespace zorbix
