#include "listing/listing_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using test::ScriptedHost;
using test::TempDir;

class ListingStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AllocateLineArrays(s, host, 0));
        ASSERT_TRUE(CreateWorkingFile(s));
    }
    void TearDown() override { DeleteWorkingFile(s); }

    std::string FileText() {
        FlushWorkingFile(s);
        return test::ReadFileText(s.WorkingFile.Path);
    }
    // A code listing of 32-bit address lines "header..." then ":%08X ..." every step bytes,
    // each followed by a non-address line.
    void WriteCodeLines(std::uint32_t count, std::uint32_t first = 0x401000, std::uint32_t step = 2) {
        WriteLine(s, "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
        s.CodeListingLine = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            WriteLineF(s, ":%08X 90                      nop", first + i * step);
            if (i % 3 == 0) WriteLine(s, "* Possible StringData Ref from Data Obj ->\"x\"");
        }
    }

    TempDir dir;
    ScriptedHost host;
    DisassemblyState s;
};

TEST_F(ListingStoreTest, LinesAndBlankLinesLandInTheFileWithTheirOffsets) {
    WriteLine(s, "first");
    WriteBlankLine(s);
    WriteLine(s, "third");
    EXPECT_EQ(FileText(), "first\r\n\r\nthird\r\n");
    EXPECT_EQ(s.LineCount, 3u);
    EXPECT_EQ(s.LineIndex[1], 7u);
    EXPECT_EQ(s.LineSizes[1], 0u);
    EXPECT_EQ(s.LineIndex[2], 9u); // a blank line takes two bytes
    EXPECT_EQ(ReadLine(s, 0), "first");
    EXPECT_EQ(ReadLine(s, 1), "");
    EXPECT_EQ(ReadLine(s, 2), "third");
    EXPECT_EQ(ReadLine(s, 3), ""); // never written
}

TEST_F(ListingStoreTest, PendingFlagsMarkLinesAndStringMarkLastsOneLine) {
    s.StringRefPending = true;
    WriteLine(s, "string ref");
    WriteLine(s, "plain");
    s.ImportRefPending = true;
    s.StringRefPending = true;
    WriteLine(s, "both");
    WriteBlankLine(s); // blank lines carry no marks whatever is pending
    s.ImportRefPending = false;
    s.ExportLinePending = true;
    WriteLine(s, std::string(255, 'e'));
    s.ExportLinePending = false;

    EXPECT_EQ(s.LineIndex[0] & 0xF0000000u, StringRefMark);
    EXPECT_EQ(s.LineColours[0], 10u << 8);
    EXPECT_EQ(s.LineIndex[1] & 0xF0000000u, 0u);
    EXPECT_EQ(s.LineColours[1], 0u);
    EXPECT_EQ(s.LineIndex[2] & 0xF0000000u, ImportRefMark | StringRefMark);
    EXPECT_EQ(s.LineIndex[3] & 0xF0000000u, 0u);
    EXPECT_EQ(s.LineIndex[4] & 0xF0000000u, ExportMark);
    EXPECT_EQ(s.LineSizes[4], 255u);
    EXPECT_EQ(s.LineColours[4], 0xFF00u);
    EXPECT_FALSE(s.StringRefPending);
    EXPECT_EQ(ReadLine(s, 4), std::string(255, 'e')); // marks never disturb the offset
}

TEST_F(ListingStoreTest, ProjectListingIsNeverWrittenTo) {
    WriteLine(s, "one");
    s.LoadedFromProject = true;
    WriteLine(s, "two");
    WriteBlankLine(s);
    EXPECT_EQ(s.LineCount, 1u);
    EXPECT_EQ(FileText(), "one\r\n");
}

TEST_F(ListingStoreTest, LinesBeyondTheArraysAreDroppedNotWrittenPastThem) {
    s.MaxLines = 2; // as if the arrays were full
    WriteLine(s, "a");
    WriteLine(s, "b");
    WriteLine(s, "c");
    WriteBlankLine(s);
    EXPECT_EQ(s.LineCount, 2u);
    EXPECT_EQ(FileText(), "a\r\nb\r\n");
}

TEST_F(ListingStoreTest, FullDiskClearsWriteOkAndKeepsWhatWasWritten) {
    WriteLine(s, "kept");
    FlushWorkingFile(s);
    ASSERT_TRUE(s.WriteOk);
    s.WorkingFile.FailWritesAfter = s.WorkingFile.Size + 3;
    WriteLine(s, "lost line");
    FlushWorkingFile(s);
    EXPECT_FALSE(s.WriteOk);
    EXPECT_EQ(s.LineCount, 2u); // the line is still counted
    EXPECT_EQ(ReadLine(s, 0), "kept");
    EXPECT_EQ(ReadLine(s, 1), "los"); // a short read, never another line's bytes
}

// Lines of 200 characters and their number, until the buffer has been handed to the writer
// thread at least twice.
std::uint32_t WriteTwoFullTails(DisassemblyState& s) {
    std::uint32_t lines = 0;
    while (s.WorkingFile.Size < 2 * FlushThreshold + 1000)
        WriteLine(s, std::string(200, 'x') + std::to_string(lines++));
    return lines;
}

TEST_F(ListingStoreTest, ReadersAndTruncationWaitForATailWrittenBehind) {
    const std::uint32_t lines = WriteTwoFullTails(s);
    ASSERT_TRUE(s.WorkingFile.WriteDone.valid()); // the last full tail is still the writer's
    // A line of the writer's tail, one in the file, one in the buffer.
    for (const std::uint32_t n : {lines * 3 / 4, 7u, lines - 1})
        EXPECT_EQ(ReadLine(s, n), std::string(200, 'x') + std::to_string(n));
    WriteTwoFullTails(s);
    TruncateListing(s, 3); // back into what a writer had
    WriteLine(s, "after");
    const std::string x(200, 'x');
    EXPECT_EQ(FileText(), x + "0\r\n" + x + "1\r\n" + x + "2\r\nafter\r\n");
    EXPECT_TRUE(s.WriteOk);
}

TEST_F(ListingStoreTest, AFailedWriteBehindClearsWriteOkAtTheNextFlush) {
    while (s.WorkingFile.PendingSize + 300 < FlushThreshold)
        WriteLine(s, std::string(200, 'k'));
    // A descriptor open for reading only: the writer thread's write of the full tail fails.
    const int fd = s.WorkingFile.Fd;
    s.WorkingFile.Fd = ::open(s.WorkingFile.Path.c_str(), O_RDONLY);
    ASSERT_GE(s.WorkingFile.Fd, 0);
    do {
        WriteLine(s, std::string(250, 'l'));
    } while (s.WorkingFile.PendingSize != 0); // until the full tail goes to the writer
    EXPECT_TRUE(s.WriteOk); // the failure is not known yet
    FlushWorkingFile(s);
    EXPECT_FALSE(s.WriteOk);
    EXPECT_TRUE(s.WorkingFile.WriteFailed); // lines are written through from here on
    ::close(s.WorkingFile.Fd);
    s.WorkingFile.Fd = fd;
}

TEST_F(ListingStoreTest, CapacityStopsTheWalkBeforeTheLastTwoHundredLines) {
    s.MaxLines = 1000;
    s.LineCount = 799;
    EXPECT_FALSE(ListingNearCapacity(s));
    s.LineCount = 800;
    EXPECT_TRUE(ListingNearCapacity(s));
    s.LineCount = 0;
    s.WorkingFile.Size = MaxWorkingFileBytes - 100;
    EXPECT_TRUE(ListingNearCapacity(s));
}

TEST(LineArrays, BudgetIsFiveBytesPerCodeByteWithAMinimum) {
    ScriptedHost host;
    DisassemblyState s;
    ASSERT_TRUE(AllocateLineArrays(s, host, 10));
    EXPECT_EQ(s.LineArrayBudget, 1000000u);
    EXPECT_EQ(s.MaxLines, 125000u);
    ASSERT_TRUE(AllocateLineArrays(s, host, 400000));
    EXPECT_EQ(s.LineArrayBudget, 2000000u);
    EXPECT_EQ(s.LineIndex.size(), 250000u);
    EXPECT_EQ(s.LineSizes.size(), 250000u);
    EXPECT_EQ(s.LineColours.size(), 250000u);
    EXPECT_EQ(host.StatusTexts.back(), "Allocating Memory (2000000 Bytes)");
}

TEST(WorkingFile, NeverTouchesAFileItDidNotCreateAndIsRemovedAfterwards) {
    TempDir dir;
    dir.Write("winsys", {'k', 'e', 'e', 'p'});
    dir.Write(".winsys", {'k', 'e', 'e', 'p'});
    DisassemblyState s;
    ASSERT_TRUE(CreateWorkingFile(s));
    EXPECT_EQ(std::filesystem::path(s.WorkingFile.Path).parent_path(), dir.Path());
    EXPECT_EQ(std::filesystem::path(s.WorkingFile.Path).filename().string().rfind(".winsys-", 0), 0u);
    std::string path = s.WorkingFile.Path;
    DeleteWorkingFile(s);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(test::ReadFileText(dir.Path() / "winsys"), "keep");
    EXPECT_EQ(test::ReadFileText(dir.Path() / ".winsys"), "keep");
}

TEST(WorkingFile, FallsBackToTheTemporaryDirectoryWhenTheCurrentOneIsNotWritable) {
    TempDir dir;
    std::filesystem::current_path("/proc"); // no file can be created here, not even by root
    DisassemblyState s;
    ASSERT_TRUE(CreateWorkingFile(s));
    EXPECT_EQ(std::filesystem::path(s.WorkingFile.Path).parent_path(), std::filesystem::temp_directory_path());
    EXPECT_GT(s.FreeSpaceAtStart, 0u);
    DeleteWorkingFile(s);
}

TEST_F(ListingStoreTest, FindAddressLine32FindsStartsOnlyAndMarksThem) {
    WriteCodeLines(5000);
    struct Case {
        std::uint32_t Address;
        bool Found;
    };
    const Case cases[] = {{0x401000, true},  {0x401002, true},  {0x401001, false},
                          {0x4036FE, true},  {0x40370E, true},  {0x40370F, false},
                          {0x40270E, true},  {0x400FFE, false}, {0x403A10, false},
                          {0x402222, true}};
    for (const Case& c : cases) {
        char key[16];
        std::snprintf(key, sizeof key, ":%08X", c.Address);
        std::uint32_t found = FindAddressLine32(s, key);
        if (!c.Found) {
            EXPECT_EQ(found, 0u) << key;
            continue;
        }
        ASSERT_NE(found, 0u) << key;
        EXPECT_EQ(ReadLine(s, found - 1).substr(0, 9), key);
        EXPECT_EQ(s.LineIndex[found - 1] & FoundMark, FoundMark);
        EXPECT_EQ(s.LineColours[found - 1], 0x0900u);
    }
}

TEST_F(ListingStoreTest, FindAddressLine32OnAShortListingScansFromTheBanner) {
    WriteCodeLines(3);
    EXPECT_EQ(FindAddressLine32(s, ":00401004"), 5u); // banner, line, ref line, line, line
    EXPECT_EQ(FindAddressLine32(s, ":00401006"), 0u);
}

TEST_F(ListingStoreTest, FindAddressLine32EndsWhenTheListingEndsInNonAddressLines) {
    WriteCodeLines(40);
    for (int i = 0; i < 60; ++i) WriteBlankLine(s); // a trailer with no address lines
    EXPECT_EQ(FindAddressLine32(s, ":00402000"), 0u);
    EXPECT_NE(FindAddressLine32(s, ":0040104E"), 0u);
}

class FindAddress16Test : public ListingStoreTest {
protected:
    void SetUp() override {
        ListingStoreTest::SetUp();
        WriteLine(s, "header");
        // segment 1: offsets 0000..0030 step 0x10; segment 2: 0000, 0004
        for (std::uint32_t off = 0; off <= 0x30; off += 0x10) {
            WriteLineF(s, ":0001.%04X 90    nop", off);
            WriteBlankLine(s);
        }
        WriteLine(s, "//******** segment 2");
        WriteLine(s, ":0002.0000 90    nop");
        WriteLine(s, ":0002.0004 C3    ret");
        WriteLine(s, "trailer");
    }
};

TEST_F(FindAddress16Test, FindsExactLinesFromEitherSide) {
    EXPECT_EQ(FindAddressLine16(s, ":0001.0020", 0, false), 6u);
    EXPECT_EQ(FindAddressLine16(s, ":0001.0000", 10, false), 2u);
    EXPECT_EQ(FindAddressLine16(s, ":0002.0004", 1, false), 12u);
    EXPECT_EQ(s.LineColours[11], 0x0A00u);
    EXPECT_EQ(s.LineIndex[11] & FoundMark, FoundMark);
}

TEST_F(FindAddress16Test, BetweenTwoAddressesOnlyTheNearestModeFindsALine) {
    EXPECT_EQ(FindAddressLine16(s, ":0001.0018", 0, false), 0u);
    // The search stops on the first line past the key in its direction and takes that one.
    EXPECT_EQ(FindAddressLine16(s, ":0001.0018", 0, true), 6u);
    EXPECT_EQ(s.CodeLocationSegment, 1u);
    EXPECT_EQ(s.CodeLocationOffset, 0x20u);
    EXPECT_EQ(FindAddressLine16(s, ":0001.0018", 10, true), 4u);
    EXPECT_EQ(s.CodeLocationOffset, 0x10u);
}

TEST_F(FindAddress16Test, PastTheEndMarksTheLastAddressLineWhateverTheMode) {
    EXPECT_EQ(FindAddressLine16(s, ":0003.0000", 0, false), 12u);
    EXPECT_EQ(s.CodeLocationSegment, 2u);
    EXPECT_EQ(s.CodeLocationOffset, 4u);
}

TEST_F(FindAddress16Test, BeforeTheFirstAddressFindsNothingAndStopsAtLineZero) {
    EXPECT_EQ(FindAddressLine16(s, ":0000.0000", 8, false), 0u);
    EXPECT_EQ(FindAddressLine16(s, ":0000.0000", 8, true), 0u);
}

} // namespace
} // namespace zorbix
