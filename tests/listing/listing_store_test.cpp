#include "listing/listing_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "listing/listing_reader.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using test::ScriptedHost;
using test::TempDir;

class ListingStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(AllocateLineArrays(st, host, 0));
        ASSERT_TRUE(CreateWorkingFile(st, {dir.Path().string()}));
    }
    void TearDown() override { DeleteWorkingFile(st); }
    std::string Line(std::uint32_t n) {
        LineBuffer buffer;
        return std::string(ReadLine(st, n, buffer));
    }

    std::string FileText() {
        FlushWorkingFile(st);
        return test::ReadFileText(st.WorkingFile.Path());
    }
    // A code listing of 32-bit address lines "header..." then ":%08X ..." every step bytes,
    // each followed by a non-address line.
    void WriteCodeLines(std::uint32_t count, std::uint32_t first = 0x401000, std::uint32_t step = 2) {
        WriteLine(st, "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
        st.CodeListingLine = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            WriteLineF(st, ":%08X 90                      nop", first + i * step);
            if (i % 3 == 0) WriteLine(st, "* Possible StringData Ref from Data Obj ->\"x\"");
        }
    }

    TempDir dir;
    ScriptedHost host;
    ListingStore st;
};

TEST_F(ListingStoreTest, LinesAndBlankLinesLandInTheFileWithTheirOffsets) {
    WriteLine(st, "first");
    WriteBlankLine(st);
    WriteLine(st, "third");
    EXPECT_EQ(FileText(), "first\r\n\r\nthird\r\n");
    EXPECT_EQ(st.LineCount, 3u);
    EXPECT_EQ(st.LineIndex[1], 7u);
    EXPECT_EQ(st.LineSizes[1], 0u);
    EXPECT_EQ(st.LineIndex[2], 9u); // a blank line takes two bytes
    EXPECT_EQ(Line(0), "first");
    EXPECT_EQ(Line(1), "");
    EXPECT_EQ(Line(2), "third");
    EXPECT_EQ(Line(3), ""); // never written
}

TEST_F(ListingStoreTest, PendingFlagsMarkLinesAndStringMarkLastsOneLine) {
    st.StringRefPending = true;
    WriteLine(st, "string ref");
    WriteLine(st, "plain");
    st.ImportRefPending = true;
    st.StringRefPending = true;
    WriteLine(st, "both");
    WriteBlankLine(st); // blank lines carry no marks whatever is pending
    st.ImportRefPending = false;
    st.ExportLinePending = true;
    WriteLine(st, std::string(255, 'e'));
    st.ExportLinePending = false;

    EXPECT_EQ(st.LineIndex[0] & 0xF0000000u, StringRefMark);
    EXPECT_EQ(st.LineColours[0], 10u << 8);
    EXPECT_EQ(st.LineIndex[1] & 0xF0000000u, 0u);
    EXPECT_EQ(st.LineColours[1], 0u);
    EXPECT_EQ(st.LineIndex[2] & 0xF0000000u, StringRefMark); // one kind a line
    EXPECT_EQ(st.LineIndex[3] & 0xF0000000u, 0u);
    EXPECT_EQ(st.LineIndex[4] & 0xF0000000u, ExportMark);
    EXPECT_EQ(st.LineSizes[4], 255u);
    EXPECT_EQ(st.LineColours[4], 0xFF00u);
    EXPECT_FALSE(st.StringRefPending);
    EXPECT_EQ(Line(4), std::string(255, 'e')); // marks never disturb the offset
}

TEST_F(ListingStoreTest, ProjectListingIsNeverWrittenTo) {
    WriteLine(st, "one");
    st.LoadedFromProject = true;
    WriteLine(st, "two");
    WriteBlankLine(st);
    EXPECT_EQ(st.LineCount, 1u);
    EXPECT_EQ(FileText(), "one\r\n");
}

TEST_F(ListingStoreTest, LinesBeyondTheArraysAreDroppedNotWrittenPastThem) {
    st.MaxLines = 2; // as if the arrays were full
    WriteLine(st, "a");
    WriteLine(st, "b");
    WriteLine(st, "c");
    WriteBlankLine(st);
    EXPECT_EQ(st.LineCount, 2u);
    EXPECT_EQ(FileText(), "a\r\nb\r\n");
}

TEST_F(ListingStoreTest, FullDiskClearsWriteOkAndKeepsWhatWasWritten) {
    WriteLine(st, "kept");
    FlushWorkingFile(st);
    ASSERT_TRUE(st.WriteOk);
    st.WorkingFile.FailWritesAfter(st.WorkingFile.Size() + 3);
    WriteLine(st, "lost line");
    FlushWorkingFile(st);
    EXPECT_FALSE(st.WriteOk);
    EXPECT_EQ(st.LineCount, 2u); // the line is still counted
    EXPECT_EQ(Line(0), "kept");
    EXPECT_EQ(Line(1), "los"); // a short read, never another line's bytes
}

// Lines of 200 characters and their number, until the buffer has been handed to the writer
// thread at least twice.
std::uint32_t WriteTwoFullTails(ListingStore& st) {
    std::uint32_t lines = 0;
    while (st.WorkingFile.Size() < 2 * FlushThreshold + 1000)
        WriteLine(st, std::string(200, 'x') + std::to_string(lines++));
    return lines;
}

TEST_F(ListingStoreTest, ReadersAndTruncationWaitForATailWrittenBehind) {
    const std::uint32_t lines = WriteTwoFullTails(st);
    ASSERT_TRUE(st.WorkingFile.WriteInFlight()); // the last full tail is still the writer's
    // A line of the writer's tail, one in the file, one in the buffer.
    for (const std::uint32_t n : {lines * 3 / 4, 7u, lines - 1})
        EXPECT_EQ(Line(n), std::string(200, 'x') + std::to_string(n));
    WriteTwoFullTails(st);
    TruncateListing(st, 3); // back into what a writer had
    WriteLine(st, "after");
    const std::string x(200, 'x');
    EXPECT_EQ(FileText(), x + "0\r\n" + x + "1\r\n" + x + "2\r\nafter\r\n");
    EXPECT_TRUE(st.WriteOk);
}

// A handle moved or replaced while a tail is written behind waits for that write before its
// buffers change hands or go (the sanitizer build sees it if not); a replaced file is removed.
TEST_F(ListingStoreTest, MovingOrReplacingAHandleWaitsForTheWriteInFlight) {
    const std::uint32_t lines = WriteTwoFullTails(st);
    ASSERT_TRUE(st.WorkingFile.WriteInFlight());
    WorkingFileHandle moved(std::move(st.WorkingFile));
    EXPECT_FALSE(moved.WriteInFlight());
    EXPECT_EQ(st.WorkingFile.Fd(), -1);
    st.WorkingFile = std::move(moved);
    EXPECT_EQ(Line(lines - 1), std::string(200, 'x') + std::to_string(lines - 1));
    EXPECT_EQ(Line(lines / 2), std::string(200, 'x') + std::to_string(lines / 2));

    while (!st.WorkingFile.WriteInFlight())
        WriteLine(st, std::string(200, 'y'));
    const std::string path = st.WorkingFile.Path();
    st.WorkingFile = WorkingFileHandle{};
    EXPECT_FALSE(std::filesystem::exists(path));
}

// After a failed write the lines that did not reach the file leave the index; those before
// stay readable.
TEST_F(ListingStoreTest, LostLinesLeaveTheIndex) {
    WriteLine(st, "kept");
    FlushWorkingFile(st);
    st.WorkingFile.FailWritesAfter(st.WorkingFile.Size() + 3);
    WriteLine(st, "lost line");
    WriteLine(st, "lost too");
    FlushWorkingFile(st);
    ASSERT_FALSE(st.WriteOk);
    EXPECT_EQ(DropLostLines(st), 1u);
    EXPECT_EQ(st.LinesStored, 1u);
    EXPECT_EQ(Line(0), "kept");
    st.WorkingFile.FailWritesAfter(UINT64_MAX);
    WriteLine(st, "next");
    EXPECT_EQ(FileText(), "kept\r\nnext\r\n");
}

TEST_F(ListingStoreTest, AFailedWriteBehindClearsWriteOkAtTheNextFlush) {
    // The disk fills halfway through the first full tail, which the writer thread writes.
    st.WorkingFile.FailWritesAfter(FlushThreshold / 2);
    while (!st.WorkingFile.WriteInFlight())
        WriteLine(st, std::string(250, 'l'));
    EXPECT_TRUE(st.WriteOk); // the failure is not known yet
    FlushWorkingFile(st);
    EXPECT_FALSE(st.WriteOk);
    EXPECT_TRUE(st.WorkingFile.WriteFailed());                // lines are written through from here on
    EXPECT_EQ(DropLostLines(st), (FlushThreshold / 2) / 252); // the lines wholly in the file
}

// A store of lines kept in memory, as a piece of a walk made elsewhere: every third line
// marked, lines of several lengths, enough of them for three full tails.
void FillMemoryStore(ListingStore& piece, ScriptedHost& host, std::uint32_t lines) {
    ASSERT_TRUE(AllocateLineArrays(piece, host, 4 * lines));
    piece.WorkingFile.KeepInMemory(0);
    for (std::uint32_t n = 0; n < lines; ++n) {
        piece.StringRefPending = n % 3 == 0;
        WriteLine(piece, std::string(40 + n % 200, 'a' + n % 26) + std::to_string(n));
    }
}

// Appended lines land as if written one by one: the same text, offsets, sizes and marks, the
// same flushes, and where a write fails, the same lines before WriteOk says so.
TEST_F(ListingStoreTest, AppendedLinesLandAsIfWrittenOneByOne) {
    constexpr std::uint32_t Lines = 30000;
    ListingStore piece;
    FillMemoryStore(piece, host, Lines);
    for (const std::uint64_t failAfter : {std::uint64_t{UINT64_MAX}, std::uint64_t{1500000}, std::uint64_t{2500000}}) {
        ListingStore one;
        ASSERT_TRUE(AllocateLineArrays(one, host, 4 * Lines));
        ASSERT_TRUE(CreateWorkingFile(one, {dir.Path().string()}));
        ListingStore appended;
        ASSERT_TRUE(AllocateLineArrays(appended, host, 4 * Lines));
        ASSERT_TRUE(CreateWorkingFile(appended, {dir.Path().string()}));
        for (ListingStore* target : {&one, &appended}) {
            WriteLine(*target, "header");
            target->WorkingFile.FailWritesAfter(failAfter);
        }

        std::uint32_t written = 1;
        while (written < Lines && one.WriteOk) {
            one.StringRefPending = (piece.LineIndex[written] & StringRefMark) != 0;
            WriteLine(
                one, std::string_view(piece.WorkingFile.Tail() + LineOffset(piece, written), piece.LineSizes[written]));
            ++written;
        }
        std::uint32_t got = 1;
        while (got < Lines && appended.WriteOk)
            got += AppendStoredLines(appended, piece, got, std::min(got + 777, Lines));
        EXPECT_EQ(got, written) << failAfter;
        EXPECT_EQ(appended.WriteOk, one.WriteOk) << failAfter;
        EXPECT_EQ(appended.WriteOk, failAfter == UINT64_MAX);
        ASSERT_EQ(appended.LineCount, one.LineCount);
        for (std::uint32_t n = 0; n < one.LineCount; ++n) {
            ASSERT_EQ(appended.LineIndex[n], one.LineIndex[n]) << n;
            ASSERT_EQ(appended.LineSizes[n], one.LineSizes[n]) << n;
            ASSERT_EQ(appended.LineColours[n], one.LineColours[n]) << n;
        }
        FlushWorkingFile(one);
        FlushWorkingFile(appended);
        EXPECT_TRUE(test::ReadFileText(appended.WorkingFile.Path()) == test::ReadFileText(one.WorkingFile.Path()))
            << failAfter;
        DeleteWorkingFile(one);
        DeleteWorkingFile(appended);
    }
}

// A write behind that reads another store's lines and fails is noticed at the next flush, also
// when it was waited for early so that those lines could go.
TEST_F(ListingStoreTest, AFailedWriteWaitedForEarlyShowsAtTheNextFlush) {
    ListingStore piece;
    FillMemoryStore(piece, host, 12000);
    st.WorkingFile.FailWritesAfter(FlushThreshold / 2);
    std::uint32_t n = 0;
    while (!st.WorkingFile.WriteInFlight())
        n += AppendStoredLines(st, piece, n, n + 1);
    EXPECT_TRUE(st.WriteOk); // the failure is not known yet
    st.WorkingFile.WaitForWriteFrom(piece.WorkingFile);
    EXPECT_FALSE(st.WorkingFile.WriteInFlight());
    WriteLine(st, "next");
    FlushWorkingFile(st);
    EXPECT_FALSE(st.WriteOk);
}

TEST_F(ListingStoreTest, CapacityStopsTheWalkBeforeTheLastTwoHundredLines) {
    st.MaxLines = 1000;
    st.LineCount = 799;
    EXPECT_FALSE(ListingNearCapacity(st));
    st.LineCount = 800;
    EXPECT_TRUE(ListingNearCapacity(st));
    // Within a megabyte of the bytes the offsets address.
    st.LineCount = 0;
    st.TextLimit = (1u << 20) + 100;
    EXPECT_FALSE(ListingNearCapacity(st));
    WriteLine(st, std::string(98, 'x'));
    EXPECT_TRUE(ListingNearCapacity(st));
}

TEST(LineArrays, BudgetIsFiveBytesPerCodeByteWithAMinimum) {
    ScriptedHost host;
    ListingStore st;
    ASSERT_TRUE(AllocateLineArrays(st, host, 10));
    EXPECT_EQ(st.MaxLines, 125000u);
    EXPECT_EQ(host.StatusTexts.back(), "Allocating Memory (1000000 Bytes)");
    ASSERT_TRUE(AllocateLineArrays(st, host, 400000));
    EXPECT_EQ(st.MaxLines, 250000u);
    EXPECT_EQ(st.LineIndex.size(), 250000u);
    EXPECT_EQ(st.LineSizes.size(), 250000u);
    EXPECT_EQ(st.LineColours.size(), 250000u);
    EXPECT_EQ(host.StatusTexts.back(), "Allocating Memory (2000000 Bytes)");
}

TEST(LineArrays, A64BitListingAddressesTextPastTwoToThe28Bytes) {
    TempDir dir;
    ScriptedHost host;
    for (ListingKind kind : {ListingKind::Flat64, ListingKind::Flat32}) {
        ListingStore st;
        st.Kind = kind;
        ASSERT_TRUE(AllocateLineArrays(st, host, 0));
        ASSERT_TRUE(CreateWorkingFile(st, {dir.Path().string()}));
        const bool wide = kind == ListingKind::Flat64;
        EXPECT_EQ(st.LineOffsetHigh.size(), wide ? st.LineIndex.size() : 0u);
        WriteLine(st, "first");
        // The file jumps to just below 2^28 bytes; the bytes between are a hole in it.
        FlushWorkingFile(st);
        const std::string path = st.WorkingFile.Path();
        const int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        st.WorkingFile = WorkingFileHandle::Adopt(fd, path, MaxWorkingFileBytes - 4);
        st.ImportRefPending = true;
        WriteLine(st, "straddles");
        st.ImportRefPending = false;
        WriteLine(st, "past");
        if (!wide) {
            // Offsets of 28 bits: neither line is taken, and the walk stops short of the limit.
            EXPECT_EQ(st.LineCount, 1u);
            EXPECT_TRUE(ListingNearCapacity(st));
            DeleteWorkingFile(st);
            continue;
        }
        ASSERT_EQ(st.LineCount, 3u);
        EXPECT_FALSE(ListingNearCapacity(st));
        EXPECT_EQ(LineOffset(st, 1), MaxWorkingFileBytes - 4);
        EXPECT_EQ(LineOffset(st, 2), MaxWorkingFileBytes + 7);
        EXPECT_EQ(LineMarks(st, 1), ImportRefMark); // the offset's bits stay out of the marks
        EXPECT_EQ(LineMarks(st, 2), 0u);
        LineBuffer buffer;
        EXPECT_EQ(ReadLine(st, 1, buffer), "straddles");
        EXPECT_EQ(ReadLine(st, 2, buffer), "past");
        TruncateListing(st, 2);
        EXPECT_EQ(st.WorkingFile.Size(), MaxWorkingFileBytes + 7);
        DeleteWorkingFile(st);
    }
}

TEST(WorkingFile, NeverTouchesAFileItDidNotCreateAndIsRemovedAfterwards) {
    TempDir dir;
    dir.Write("winsys", {'k', 'e', 'e', 'p'});
    dir.Write(".winsys", {'k', 'e', 'e', 'p'});
    ListingStore st;
    ASSERT_TRUE(CreateWorkingFile(st, {dir.Path().string()}));
    EXPECT_EQ(std::filesystem::path(st.WorkingFile.Path()).parent_path(), dir.Path());
    EXPECT_EQ(std::filesystem::path(st.WorkingFile.Path()).filename().string().rfind(".winsys-", 0), 0u);
    std::string path = st.WorkingFile.Path();
    DeleteWorkingFile(st);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(test::ReadFileText(dir.Path() / "winsys"), "keep");
    EXPECT_EQ(test::ReadFileText(dir.Path() / ".winsys"), "keep");
}

TEST(WorkingFile, TheFirstFolderThatTakesItHoldsIt) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "out");
    const std::string missing = (dir.Path() / "missing").string(), out = (dir.Path() / "out").string();
    struct Case {
        std::vector<std::string> Folders;
        std::optional<std::string> Made; // the folder that holds it; none when none takes it
    };
    // /proc takes no file, not even from root.
    const Case cases[] = {
        {{dir.Path().string(), out}, dir.Path().string()},
        {{"/proc", out}, out},
        {{missing, "/proc", out}, out},
        {{"/proc", std::filesystem::temp_directory_path().string()}, std::filesystem::temp_directory_path().string()},
        {{missing}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Folders));
        ListingStore st;
        EXPECT_EQ(CreateWorkingFile(st, c.Folders), c.Made.has_value());
        if (!c.Made) {
            EXPECT_LT(st.WorkingFile.Fd(), 0);
            continue;
        }
        EXPECT_EQ(std::filesystem::path(st.WorkingFile.Path()).parent_path(), *c.Made);
        EXPECT_GT(st.FreeSpaceAtStart, 0u);
        DeleteWorkingFile(st);
    }
    EXPECT_TRUE(dir.HiddenFiles().empty());
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// The disk space claimed ahead of the writes is sized to the listing expected: a listing that
// one write takes claims none, a longer one no more than it is expected to take.
TEST(WorkingFile, ClaimsNoMoreSpaceAheadThanTheListingIsExpectedToTake) {
    TempDir dir;
    struct Case {
        std::uint64_t Expected, Written;
    };
    for (const Case c : {Case{400u << 10, 300u << 10}, Case{3u << 20, (3u << 20) / 2}}) {
        WorkingFileHandle f;
        ASSERT_TRUE(f.Create(dir.Path().string(), c.Expected));
        while (f.Size() < c.Written) {
            std::memset(f.LineSpace(), 'x', 98);
            ASSERT_TRUE(f.AppendLine(98));
        }
        if (c.Written < FlushThreshold) {
            ASSERT_TRUE(f.WriteOut());
        }
        ASSERT_TRUE(f.FinishWrite());
        struct stat file {};
        ASSERT_EQ(::fstat(f.Fd(), &file), 0);
        EXPECT_GE(std::uint64_t(file.st_size), c.Written < FlushThreshold ? c.Written : FlushThreshold);
        EXPECT_LE(std::uint64_t(file.st_blocks) * 512, c.Expected + (64u << 10)) << c.Expected;
    }
}

TEST(WorkingFile, AFolderAskedForIsTheOnlyPlaceAndTheFileIsHandedOverByRename) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "out");
    ListingStore st;
    EXPECT_FALSE(CreateWorkingFile(st, {(dir.Path() / "missing").string()}));
    EXPECT_EQ(errno, ENOENT);
    ScriptedHost host;
    ASSERT_TRUE(AllocateLineArrays(st, host, 0));
    ASSERT_TRUE(CreateWorkingFile(st, {(dir.Path() / "out").string()}));
    EXPECT_EQ(std::filesystem::path(st.WorkingFile.Path()).parent_path(), dir.Path() / "out");
    WriteLine(st, "the listing");
    const std::string target = (dir.Path() / "out" / "listing.alf").string();
    ASSERT_TRUE(HandOverWorkingFile(st, target));
    DeleteWorkingFile(st); // no longer the store's to remove
    EXPECT_EQ(test::ReadFileText(target), "the listing\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "out"), {}), 1);
}

// Once lost, bytes stay lost: the listing in the file is not whole, however well the writes
// after it and the taking back of the lost lines went.
TEST_F(ListingStoreTest, AFailedWriteKeepsTheFileFromBeingHandedOn) {
    WriteLine(st, "kept");
    st.WorkingFile.FailWritesAfter(st.WorkingFile.Size() + 3);
    WriteLine(st, "lost line");
    FlushWorkingFile(st);
    st.WorkingFile.FailWritesAfter(UINT64_MAX);
    DropLostLines(st);
    WriteLine(st, "written again");
    FlushWorkingFile(st);
    EXPECT_TRUE(st.WriteOk);
    EXPECT_EQ(FinishedWorkingFile(st), -1);
    EXPECT_EQ(errno, ENOSPC);
    const std::string target = (dir.Path() / "listing.alf").string();
    EXPECT_FALSE(HandOverWorkingFile(st, target));
    EXPECT_FALSE(std::filesystem::exists(target));
}

CodeAddress Flat32(std::uint32_t address) { return FlatAddress(ListingKind::Flat32, address); }

TEST_F(ListingStoreTest, FindAddressLine32FindsStartsOnlyAndLeavesTheMarksToItsCaller) {
    WriteCodeLines(5000);
    struct Case {
        std::uint32_t Address;
        bool Found;
    };
    const Case cases[] = {{0x401000, true},  {0x401002, true}, {0x401001, false}, {0x4036FE, true},  {0x40370E, true},
                          {0x40370F, false}, {0x40270E, true}, {0x400FFE, false}, {0x403A10, false}, {0x402222, true}};
    for (const Case& c : cases) {
        char key[16];
        std::snprintf(key, sizeof key, ":%08X", c.Address);
        const std::optional<AddressHit> hit = FindAddressLine32(st, Flat32(c.Address));
        if (!c.Found) {
            EXPECT_FALSE(hit) << key;
            continue;
        }
        ASSERT_TRUE(hit) << key;
        EXPECT_EQ(Line(hit->Line).substr(0, 9), key);
        EXPECT_EQ(hit->Address, Flat32(c.Address));
        EXPECT_EQ(LineMarks(st, hit->Line) & FoundMark, 0u) << "a lookup only reads";
    }
    // The caller marks the line it takes: the found mark, and the address field coloured.
    const std::optional<AddressHit> hit = FindAddressLine32(st, Flat32(0x402222));
    ASSERT_TRUE(hit);
    MarkAddressLine(st, *hit);
    EXPECT_EQ(LineMarks(st, hit->Line) & FoundMark, FoundMark);
    EXPECT_EQ(LineSpan(st, hit->Line), 0x0900u);
}

TEST_F(ListingStoreTest, FindAddressLine32OnAShortListingScansFromTheBanner) {
    WriteCodeLines(3);
    EXPECT_EQ(FindAddressLine32(st, Flat32(0x401004)).value_or(AddressHit{}).Line, 4u); // banner, line, ref, line, line
    EXPECT_FALSE(FindAddressLine32(st, Flat32(0x401006)));
}

TEST_F(ListingStoreTest, FindAddressLine32EndsWhenTheListingEndsInNonAddressLines) {
    WriteCodeLines(40);
    for (int i = 0; i < 60; ++i)
        WriteBlankLine(st); // a trailer with no address lines
    EXPECT_FALSE(FindAddressLine32(st, Flat32(0x402000)));
    EXPECT_TRUE(FindAddressLine32(st, Flat32(0x40104E)));
}

TEST_F(ListingStoreTest, AtOrBelowTakesTheGreatestAddressNotAboveTheKey) {
    WriteCodeLines(5000, 0x401000, 4);
    WriteLineF(st, ":%08X 90                      nop", 0x401000 + 4999 * 4); // a second line of the last address
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x401000, 0x401000}, {0x401003, 0x401000},   {0x402221, 0x402220},
        {0x405E1C, 0x405E1C}, {0xFFFFFFFF, 0x405E1C}, {0x40409A, 0x404098},
    };
    for (const auto& [key, address] : cases) {
        char expected[16];
        std::snprintf(expected, sizeof expected, ":%08X", address);
        const std::optional<AddressHit> hit = FindAddressLineAtOrBelow32(st, Flat32(key));
        ASSERT_TRUE(hit) << std::hex << key;
        EXPECT_EQ(Line(hit->Line).substr(0, 9), expected) << std::hex << key;
        EXPECT_EQ(hit->Address, Flat32(address)) << "the address taken instead";
        EXPECT_EQ(LineMarks(st, hit->Line) & FoundMark, 0u);
        if (key == 0xFFFFFFFF) {
            EXPECT_LT(hit->Line + 1, st.LineCount) << "the first of the two last lines";
        }
    }
    EXPECT_FALSE(FindAddressLineAtOrBelow32(st, Flat32(0x400FFF)));
}

TEST_F(ListingStoreTest, ALineCacheReadsRunsInEitherDirectionAndLinesPastTheBlock) {
    for (int i = 0; i < 3000; ++i)
        WriteLineF(st, "line %d of the listing", i);
    LineCache lines(st, 256);
    for (std::uint32_t n : {0u, 1u, 2000u, 1999u, 1500u, 2999u, 10u, 2998u})
        EXPECT_EQ(lines.Line(n), Line(n)) << n;
    EXPECT_EQ(lines.Prefix(7, 4), "line");
    EXPECT_EQ(lines.Line(3000), "");
}

TEST_F(ListingStoreTest, FindAddressLine32TakesTheFieldWidthOfA64BitListing) {
    st.Kind = ListingKind::Flat64;
    WriteLine(st, "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
    st.CodeListingLine = 0;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        WriteLineF(st, ":%016llX 90                              nop", 0x0000000140001000ull + 2 * i);
        if (i % 3 == 0) WriteLine(st, "* Possible StringData Ref from Data Obj ->\"x\"");
    }
    const struct {
        CodeAddress Key;
        const char* Field; // empty: no line
    } cases[] = {{FlatAddress(ListingKind::Flat64, 0x140001000), ":0000000140001000"},
                 {FlatAddress(ListingKind::Flat64, 0x14000370E), ":000000014000370E"},
                 {FlatAddress(ListingKind::Flat64, 0x14000370F), ""},
                 {FlatAddress(ListingKind::Flat64, 0x140004000), ""},
                 {FlatAddress(ListingKind::Flat64, 0x40001000), ""},
                 {Flat32(0x00000001), ""}}; // the first 9 characters of every line, but a 32-bit address
    for (const auto& c : cases) {
        const std::optional<AddressHit> hit = FindAddressLine32(st, c.Key);
        if (*c.Field == 0) {
            EXPECT_FALSE(hit) << c.Key.Offset;
            continue;
        }
        ASSERT_TRUE(hit) << c.Field;
        EXPECT_EQ(Line(hit->Line).substr(0, 17), c.Field);
        MarkAddressLine(st, *hit);
        EXPECT_EQ(LineSpan(st, hit->Line), 0x1100u);
    }
    // The nearest address at or below a key compares whole 64-bit addresses too.
    const std::optional<AddressHit> below =
        FindAddressLineAtOrBelow32(st, FlatAddress(ListingKind::Flat64, 0x140001003));
    ASSERT_TRUE(below);
    EXPECT_EQ(Line(below->Line).substr(0, 17), ":0000000140001002");
    EXPECT_EQ(below->Address, FlatAddress(ListingKind::Flat64, 0x140001002));
    EXPECT_FALSE(FindAddressLineAtOrBelow32(st, Flat32(0xFFFFFFFF))) << "an address of another kind";
}

class FindAddress16Test : public ListingStoreTest {
  protected:
    void SetUp() override {
        ListingStoreTest::SetUp();
        WriteLine(st, "header");
        // segment 1: offsets 0000..0030 step 0x10; segment 2: 0000, 0004
        for (std::uint32_t off = 0; off <= 0x30; off += 0x10) {
            WriteLineF(st, ":0001.%04X 90    nop", off);
            WriteBlankLine(st);
        }
        WriteLine(st, "//******** segment 2");
        WriteLine(st, ":0002.0000 90    nop");
        WriteLine(st, ":0002.0004 C3    ret");
        WriteLine(st, "trailer");
    }
};

// The line of a 16-bit lookup's hit, or 0 for none (line 0 is the header).
std::uint32_t HitLine(const std::optional<AddressHit>& hit) { return hit ? hit->Line : 0; }

TEST_F(FindAddress16Test, FindsExactLinesFromEitherSide) {
    EXPECT_EQ(HitLine(FindAddressLine16(st, SegmentAddress(1, 0x20), 0, false)), 5u);
    EXPECT_EQ(HitLine(FindAddressLine16(st, SegmentAddress(1, 0), 10, false)), 1u);
    const std::optional<AddressHit> hit = FindAddressLine16(st, SegmentAddress(2, 4), 1, false);
    ASSERT_EQ(HitLine(hit), 11u);
    EXPECT_EQ(hit->Address, SegmentAddress(2, 4));
    EXPECT_EQ(LineMarks(st, 11) & FoundMark, 0u) << "a lookup only reads";
    MarkAddressLine(st, *hit);
    EXPECT_EQ(st.LineColours[11], 0x0A00u);
    EXPECT_EQ(st.LineIndex[11] & FoundMark, FoundMark);
}

TEST_F(FindAddress16Test, BetweenTwoAddressesOnlyTheNearestModeFindsALine) {
    EXPECT_FALSE(FindAddressLine16(st, SegmentAddress(1, 0x18), 0, false));
    // The search stops on the first line past the key in its direction and takes that one.
    const std::optional<AddressHit> above = FindAddressLine16(st, SegmentAddress(1, 0x18), 0, true);
    EXPECT_EQ(HitLine(above), 5u);
    EXPECT_EQ(above.value_or(AddressHit{}).Address, SegmentAddress(1, 0x20));
    const std::optional<AddressHit> below = FindAddressLine16(st, SegmentAddress(1, 0x18), 10, true);
    EXPECT_EQ(HitLine(below), 3u);
    EXPECT_EQ(below.value_or(AddressHit{}).Address, SegmentAddress(1, 0x10));
}

TEST_F(FindAddress16Test, PastTheEndOnlyTheNearestModeTakesTheLastAddressLine) {
    EXPECT_FALSE(FindAddressLine16(st, SegmentAddress(3, 0), 0, false));
    const std::optional<AddressHit> last = FindAddressLine16(st, SegmentAddress(3, 0), 0, true);
    EXPECT_EQ(HitLine(last), 11u);
    EXPECT_EQ(last.value_or(AddressHit{}).Address, SegmentAddress(2, 4));
}

TEST_F(FindAddress16Test, BeforeTheFirstAddressFindsNothingAndStopsAtLineZero) {
    EXPECT_FALSE(FindAddressLine16(st, SegmentAddress(0, 0), 8, false));
    EXPECT_FALSE(FindAddressLine16(st, SegmentAddress(0, 0), 8, true));
}

TEST_F(FindAddress16Test, SegmentNumbersCompareAsNumbersAndAFlatKeyFindsNothing) {
    // Segment 10 lies above segment 9 whatever their offsets: the walks down and up pass them.
    WriteLine(st, ":0009.FFF0 90    nop");
    WriteLine(st, ":0010.0000 90    nop");
    WriteLine(st, ":0011.0000 90    nop");
    EXPECT_EQ(HitLine(FindAddressLine16(st, SegmentAddress(10, 0), 0, false)), 14u);
    EXPECT_EQ(HitLine(FindAddressLine16(st, SegmentAddress(9, 0xFFF0), 14, false)), 13u);
    EXPECT_FALSE(FindAddressLine16(st, Flat32(0x00010000), 0, true));
}

} // namespace
} // namespace zorbix
