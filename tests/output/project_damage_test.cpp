// Damaged project files are refused with an "Error" message that says what is wrong, and the
// listing on screen stays exactly as it was: its lines, its working file, its flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "output/project_file.h"
#include "output/project_test_support.h"

namespace zorbix {
namespace {

using Bytes = std::string;

void PutU16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    PutU16(b, at, static_cast<std::uint16_t>(v));
    PutU16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Where the tables of a project file start, from the counts of the state it was written from.
struct Layout {
    std::size_t Modules = 2526, SegmentCount = 0, LineSizes = 0, Marks = 0, StringOffsets = 0, Pool = 0, End = 0;
};

Layout LayoutOf(const DisassemblyState& s, std::size_t fileSize) {
    Layout l;
    std::size_t at = l.Modules;
    for (std::uint32_t m = 0; m < s.Image.ImportModuleCount; ++m)
        at += 82 + 90 * s.Image.ImportTable[m].FunctionCount;
    l.SegmentCount = at;
    l.LineSizes = at + 8 + 8; // no segments: one entry
    l.Marks = l.LineSizes + s.Listing.LineCount + 100;
    l.End = fileSize;
    l.Pool = fileSize - (s.Strings.StringOffsets[s.Strings.StringRefCount - 1] + 60);
    l.StringOffsets = l.Pool - 4 * s.Strings.StringRefCount;
    return l;
}

// What must not change when an open fails.
struct Snapshot {
    std::string InputPath, WorkingPath, Lines;
    int Fd;
    std::uint32_t LineCount, LinesStored;
    const std::uint32_t* LineIndex;
    bool Unsaved, FromProject, Shown;

    explicit Snapshot(DisassemblyState& s)
        : InputPath(s.Input.InputPath), WorkingPath(s.Listing.WorkingFile.Path()),
          Lines(test::WorkingFileBytes(s.Listing)), Fd(s.Listing.WorkingFile.Fd()), LineCount(s.Listing.LineCount),
          LinesStored(s.Listing.LinesStored), LineIndex(s.Listing.LineIndex.begin()), Unsaved(s.Listing.ListingUnsaved),
          FromProject(s.Listing.LoadedFromProject), Shown(s.View.ListingShown) {}
    void ExpectSame(DisassemblyState& s) const {
        EXPECT_EQ(s.Input.InputPath, InputPath);
        EXPECT_TRUE(s.Input.InputFile);
        EXPECT_EQ(s.Listing.WorkingFile.Path(), WorkingPath);
        EXPECT_EQ(s.Listing.WorkingFile.Fd(), Fd);
        EXPECT_TRUE(std::filesystem::exists(WorkingPath));
        EXPECT_EQ(test::WorkingFileBytes(s.Listing), Lines);
        EXPECT_EQ(s.Listing.LineCount, LineCount);
        EXPECT_EQ(s.Listing.LinesStored, LinesStored);
        EXPECT_EQ(s.Listing.LineIndex.begin(), LineIndex);
        EXPECT_EQ(s.Listing.ListingUnsaved, Unsaved);
        EXPECT_EQ(s.Listing.LoadedFromProject, FromProject);
        EXPECT_EQ(s.View.ListingShown, Shown);
    }
};

class DamagedProject : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(L->Loaded);
        ASSERT_TRUE(SaveListing(S(), L->Host, L->Path("prog.alf")));
        Good = test::ReadFileText(L->Path("prog.opj"));
        At = LayoutOf(S(), Good.size());
        // The listing on screen is another load of the program, still unsaved.
        S().Listing.ListingUnsaved = true;
        S().View.ListingShown = true;
        L->Host.Messages.clear();
    }
    DisassemblyState& S() { return *L->State; }
    void Write(const std::string& name, const Bytes& bytes) {
        L->Dir.Write(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    // Opens the project over the listing on screen: refused with message, nothing changed.
    void ExpectRefused(const std::string& message) {
        const Snapshot before(S());
        EXPECT_FALSE(OpenProjectFile(S(), L->Host, L->Path("prog.opj")));
        EXPECT_EQ(L->Host.MessageLines(), std::vector<std::string>{message});
        before.ExpectSame(S());
        L->Host.Messages.clear();
    }

    std::unique_ptr<test::LoadedListing> L = test::LoadListing("prog.exe", test::ProjectPe());
    Bytes Good;
    Layout At;
};

TEST_F(DamagedProject, TheGoodFileOpens) {
    EXPECT_EQ(Good.substr(At.StringOffsets - 7, 7), std::string(7, '\0')); // the end of the marks
    EXPECT_TRUE(OpenProjectFile(S(), L->Host, L->Path("prog.opj")));
    EXPECT_TRUE(L->Host.Messages.empty());
}

TEST_F(DamagedProject, EachDamageIsRefusedWithItsMessage) {
    const std::string path = L->Path("prog.opj");
    const std::string is = "Error: Project File " + path + " Is Damaged: ";
    const std::string mismatch =
        "Error: Project File " + path + " Does Not Match Its Listing File: the Listing Was Changed Since It Was Saved";
    const std::uint32_t lines = S().Listing.LineCount;
    struct Case {
        const char* What;
        std::function<void(Bytes&)> Damage;
        std::string Message;
    };
    const auto cut = [](std::size_t size) { return [size](Bytes& b) { b.resize(size); }; };
    const std::string cutShort = is + "It Ends Before Its Last Table";
    const Case cases[] = {
        {"empty", cut(0), cutShort},
        {"cut in the header", cut(30), cutShort},
        {"cut in the reserved bytes", cut(100), cutShort},
        {"cut in the segment lines", cut(1000), cutShort},
        {"cut in a function record", cut(At.Modules + 82 + 45), cutShort},
        {"cut in the line sizes", cut(At.LineSizes + 10), cutShort},
        {"cut in a mark record", cut(At.Marks + 3), cutShort},
        {"cut before the end of the marks", cut(At.StringOffsets - 1), cutShort},
        {"cut in the string offsets", cut(At.StringOffsets + 2), cutShort},
        {"cut in the pool", cut(At.End - 1), cutShort},
        {"a byte after the pool", [](Bytes& b) { b.push_back(0); }, is + "More Bytes Follow Its Last Table"},
        {"one line more than the arrays hold", [&](Bytes& b) { PutU32(b, 4, S().Listing.MaxLines + 1); },
         is + "It Holds More Listing Lines Than Can Be Loaded"},
        {"25001 string references", [](Bytes& b) { PutU32(b, 24, 25001); },
         is + "It Holds More Than 25000 String Data References"},
        {"a pool past 1000000 bytes", [&](Bytes& b) { PutU32(b, At.Pool - 4, 1000000 - 60 + 1); },
         is + "Its String Data Is Larger Than 1000000 Bytes"},
        {"1501 functions of a module", [&](Bytes& b) { PutU16(b, At.Modules + 80, 1501); },
         is + "A Module Imports More Than 1500 Functions"},
        {"301 segments", [&](Bytes& b) { PutU16(b, At.SegmentCount, 301); },
         is + "It Holds More Than 300 Segments or Objects"},
        {"301 objects", [](Bytes& b) { PutU16(b, 46, 301); }, is + "It Holds More Than 300 Segments or Objects"},
        {"last code segment 301", [](Bytes& b) { PutU32(b, 36, 301); },
         is + "It Holds More Than 300 Segments or Objects"},
        {"the code listing line past the listing", [&](Bytes& b) { PutU32(b, 8, lines); },
         is + "It Names a Line Outside the Listing"},
        {"the entry point line past the listing", [&](Bytes& b) { PutU32(b, 12, lines + 5); },
         is + "It Names a Line Outside the Listing"},
        {"a segment line past the listing", [&](Bytes& b) { PutU32(b, 126 + 8 * 7 + 4, lines + 1); },
         is + "It Names a Line Outside the Listing"},
        {"a mark past the lines of the file", [&](Bytes& b) { PutU32(b, At.Marks, S().Listing.LinesStored); },
         is + "It Marks a Line Outside the Listing"},
        {"a string offset past the pool", [&](Bytes& b) { PutU32(b, At.StringOffsets, At.End - At.Pool); },
         is + "A String Data Reference Lies Outside Its String Data"},
        {"a text without its terminator", [&](Bytes& b) { std::fill(b.begin() + At.Pool, b.end(), 'x'); },
         is + "A String Data Reference Has No End"},
        {"a line one character longer", [&](Bytes& b) { b[At.LineSizes + 3] += 1; }, mismatch},
        {"sizes for lines the listing does not have", [&](Bytes& b) { b[At.Marks - 1] = 1; }, mismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Bytes damaged = Good;
        c.Damage(damaged);
        Write("prog.opj", damaged);
        ExpectRefused(c.Message);
    }
}

// The byte of a mark record is the top of the saved offset word; only its four mark bits count.
TEST_F(DamagedProject, OnlyTheMarkBitsOfAMarkRecordReachTheOffsets) {
    std::uint32_t line = 0;
    for (int i = 0; i < 4; ++i)
        line |= static_cast<std::uint32_t>(static_cast<unsigned char>(Good[At.Marks + i])) << (8 * i);
    ASSERT_GT(line, 0u);
    Bytes damaged = Good;
    damaged[At.Marks + 4] = static_cast<char>(0x2F);
    Write("prog.opj", damaged);
    auto p = test::OpenProject(L->Path("prog.opj"));
    ASSERT_TRUE(p->Opened);
    EXPECT_EQ(p->State->Listing.LineIndex[line], (S().Listing.LineIndex[line] & LineOffsetMask) | ImportRefMark);
}

TEST_F(DamagedProject, AListingEditedSinceTheSaveIsRefused) {
    const std::string text = test::ReadFileText(L->Path("prog.alf"));
    const std::string mismatch = "Error: Project File " + L->Path("prog.opj") +
                                 " Does Not Match Its Listing File: the Listing Was Changed Since It Was Saved";
    // One character more near the start and one less near the end: the size is the same, the
    // line ends between the two edits are not where the project has them.
    std::string edited = text;
    const std::size_t first = edited.find("\r\n") + 2;
    edited.insert(first, "x");
    const std::size_t last = edited.rfind(" \r\n", edited.size() - 10);
    edited.erase(last, 1);
    ASSERT_EQ(edited.size(), text.size());
    Write("prog.alf", edited);
    ExpectRefused(mismatch);
    Write("prog.alf", text + "one more line\r\n");
    ExpectRefused(mismatch);
    Write("prog.alf", text);
    EXPECT_TRUE(OpenProjectFile(S(), L->Host, L->Path("prog.opj")));
}

TEST_F(DamagedProject, AMissingProgramOrListingIsRefusedWithTheirMessages) {
    std::filesystem::rename(L->Path("prog.alf"), L->Path("moved.alf"));
    ExpectRefused("Orlenix Message: Load File Failed!\n\nCannot open files from Read Only Media "
                  "such as CDROM or "
                  "Write Protected Network Drives");
    std::filesystem::rename(L->Path("moved.alf"), L->Path("prog.alf"));
    std::filesystem::rename(L->Path("prog.exe"), L->Path("moved.exe"));
    ExpectRefused("Error: Could Not Find Source File");
    std::filesystem::remove(L->Path("prog.opj"));
    ExpectRefused("Error: Could Not Open Project File " + L->Path("prog.opj"));
}

} // namespace
} // namespace zorbix
