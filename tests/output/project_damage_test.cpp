// Damaged project files are refused with an "Error" message that says what is wrong, and the
// listing on screen stays exactly as it was: its lines, its working file, its flags.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "fixtures/le_builder.h"
#include "fixtures/ne_builder.h"
#include "output/project_file.h"
#include "output/project_test_support.h"
#include "support/scripted_host.h"

namespace zorbix {
namespace {

using Bytes = std::string;

// Overwrites two bytes in place, low byte first, and never grows the file, so the position must
// lie inside it. PutU32 builds on this, writing the low half first.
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

// Works forward from the modules to the marks, then backward from the end of the file to the pool
// and the string offsets, because the number of mark records is not known from the state. It needs
// at least one string reference, since the last one gives the pool's size.
Layout LayoutOf(const DisassemblyState& s, std::size_t fileSize) {
    Layout l;
    std::size_t at = l.Modules;
    for (std::uint32_t m = 0; m < s.Image.ImportModuleCount; ++m)
        at += 82 + 90 * s.Image.ImportTable[m].FunctionCount;
    // A module record takes 82 bytes, the last two of them its function count, and each function
    // adds 90.
    l.SegmentCount = at;
    l.LineSizes = at + 8 + 8; // no segments: one entry
    l.Marks = l.LineSizes + s.Listing.LineCount + 100;
    l.End = fileSize;
    // The pool ends 60 bytes after the start of its last text, so its size is the last offset plus
    // 60.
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
    // The order matters: the save writes the project, its bytes become the good copy, and the
    // layout is worked out from the state that was just written. The messages are cleared last so
    // that each test sees only those of its own opens.
    void SetUp() override {
        ASSERT_TRUE(L->Loaded);
        ASSERT_TRUE(SaveListing(S(), L->Host, L->Path("prog.alf")));
        Good = test::ReadFileText(L->Path("prog.opj"));
        At = LayoutOf(S(), Good.size());
        // The listing on screen is another load of the program, still unsaved.
        S().Listing.ListingUnsaved = true;
        // Set by hand to values that a careless open would be likely to reset.
        S().View.ListingShown = true;
        L->Host.Messages.clear();
    }
    DisassemblyState& S() { return *L->State; }
    void Write(const std::string& name, const Bytes& bytes) {
        L->Dir.Write(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    // Opens the project over the listing on screen: refused with message, nothing changed.
    void ExpectRefused(const std::string& message) {
        // The snapshot has to be taken before the open. Exactly one message may appear, and the
        // list is emptied afterwards so that the helper can be called repeatedly in one test.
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
    // Seven zero bytes, one empty mark record, close the marks. Finding them right before the
    // string offsets confirms that the computed layout agrees with the real file, on which the
    // damage positions depend.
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
        {"1000001 string references", [](Bytes& b) { PutU32(b, 24, static_cast<std::uint32_t>(MaxStringRefs + 1)); },
         is + "It Holds More Than 1000000 String Data References"},
        {"a pool past 50000000 bytes",
         [&](Bytes& b) { PutU32(b, At.Pool - 4, static_cast<std::uint32_t>(StringPoolSize - 60 + 1)); },
         is + "Its String Data Is Larger Than 50000000 Bytes"},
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

// The mark byte as projects hold it: the kinds of today, and the two pairs of kinds that older
// listings gave a line (an export or string line written while an import reference waited),
// which read as the export and the string line they are.
TEST_F(DamagedProject, MarkRecordsOfEveryKindAndOfOlderListingsReadAsTheirKind) {
    std::uint32_t line = 0;
    for (int i = 0; i < 4; ++i)
        line |= static_cast<std::uint32_t>(static_cast<unsigned char>(Good[At.Marks + i])) << (8 * i);
    const std::pair<unsigned char, std::uint32_t> cases[] = {
        {0x20, ImportRefMark}, {0x40, ExportMark}, {0x80, StringRefMark}, {0xC0, CrossRefMark},
        {0xE0, BannerMark},    {0x60, ExportMark}, {0xA0, StringRefMark}, {0xB0, StringRefMark | FoundMark},
    };
    for (const auto& [byte, marks] : cases) {
        Bytes damaged = Good;
        damaged[At.Marks + 4] = static_cast<char>(byte);
        Write("prog.opj", damaged);
        auto p = test::OpenProject(L->Path("prog.opj"));
        ASSERT_TRUE(p->Opened);
        EXPECT_EQ(p->State->Listing.LineIndex[line] & ~LineOffsetMask, marks) << int{byte};
    }
}

// Where the record of the pair a project was saved with begins, in its reserved bytes.
constexpr std::size_t PairRecordAt = 62;

// A project of today knows its listing and refuses another as such; one saved before projects
// kept the record finds an edit by its line ends, as it always did.
TEST_F(DamagedProject, AListingEditedSinceTheSaveIsRefused) {
    const std::string text = test::ReadFileText(L->Path("prog.alf"));
    const std::string mismatch = "Error: Project File " + L->Path("prog.opj") +
                                 " Does Not Match Its Listing File: the Listing Was Changed Since It Was Saved";
    const std::string replaced = "Error: Project File " + L->Path("prog.opj") +
                                 " Was Not Saved With the Listing File Beside It: One of the Two Was Replaced or "
                                 "Changed Since";
    ASSERT_EQ(Good.substr(PairRecordAt, 4), "PAIR");
    Bytes old = Good;
    std::fill(old.begin() + PairRecordAt, old.begin() + PairRecordAt + 32, '\0');
    // One character more near the start and one less near the end: the size is the same, the
    // line ends between the two edits are not where the project has them.
    std::string shifted = text;
    const std::size_t first = shifted.find("\r\n") + 2;
    shifted.insert(first, "x");
    const std::size_t last = shifted.rfind(" \r\n", shifted.size() - 10);
    shifted.erase(last, 1);
    ASSERT_EQ(shifted.size(), text.size());
    struct Case {
        const char* What;
        std::string Listing;
        std::string ForToday, ForOld;
    };
    const Case cases[] = {
        {"line ends moved", shifted, replaced, mismatch},
        {"a line more", text + "one more line\r\n", replaced, mismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Write("prog.alf", c.Listing);
        Write("prog.opj", Good);
        ExpectRefused(c.ForToday);
        Write("prog.opj", old);
        ExpectRefused(c.ForOld);
    }
    Write("prog.alf", text);
    EXPECT_TRUE(OpenProjectFile(S(), L->Host, L->Path("prog.opj")));
    Write("prog.opj", Good);
    EXPECT_TRUE(OpenProjectFile(S(), L->Host, L->Path("prog.opj")));
}

// The listing of another save under the project's name, line for line as long as its own (two
// runs saving the same pair at once can leave one's listing beside the other's project file):
// nothing but the record tells them apart.
TEST(ProjectPair, AListingOfAnotherSaveIsRefused) {
    test::TempDir dir;
    test::ScriptedHost host;
    const auto save = [&](const std::string& name, std::uint8_t opcode, const std::string& text) {
        auto s = std::make_unique<DisassemblyState>();
        const std::string path = dir.Write(name, std::vector<unsigned char>(0x20, opcode));
        host.DialogEntries.push_back(RawBinaryDialogData{"0", false});
        EXPECT_TRUE(OpenInputFile(s->Input, path) && test::LoadOpened(*s, host));
        EXPECT_TRUE(SaveListing(*s, host, (dir.Path() / text).string()));
        ReleaseAll(*s);
    };
    save("p.bin", 0x40, "p.alf"); // inc eax
    save("q.bin", 0x41, "q.alf"); // inc ecx: the same lines, one letter apart
    const std::string p = test::ReadFileText(dir.Path() / "p.alf"), q = test::ReadFileText(dir.Path() / "q.alf");
    ASSERT_EQ(p.size(), q.size());
    ASSERT_NE(p, q);
    std::filesystem::copy_file(dir.Path() / "q.alf", dir.Path() / "p.alf",
                               std::filesystem::copy_options::overwrite_existing);
    auto opened = test::OpenProject((dir.Path() / "p.opj").string());
    EXPECT_FALSE(opened->Opened);
    EXPECT_EQ(opened->Host.MessageLines(),
              std::vector<std::string>{"Error: Project File " + (dir.Path() / "p.opj").string() +
                                       " Was Not Saved With the Listing File Beside It: One of the Two Was "
                                       "Replaced or Changed Since"});
}

// Each file of a project that cannot be read, or is no regular file, is refused at once with
// its own message and the system's reason; none is waited on.
TEST_F(DamagedProject, AnOddFileOfTheProjectIsRefusedWithItsReason) {
    const std::string opj = L->Path("prog.opj"), alf = L->Path("prog.alf"), exe = L->Path("prog.exe");
    struct Case {
        const char* What;
        std::string Path;
        std::function<void(const std::string&)> Make;
        std::string Message;
    };
    const auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const auto folder = [](const std::string& path) { std::filesystem::create_directory(path); };
    const auto device = [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); };
    const auto missing = [](const std::string&) {};
    const std::string listing = "Error: Could Not Open the Project's Listing File " + alf + ": ";
    const std::string project = "Error: Could Not Open Project File " + opj + ": ";
    const std::string source = "Error: Could Not Find Source File\n\n" + exe + ": ";
    const Case cases[] = {
        {"listing missing", alf, missing, listing + "No such file or directory"},
        {"listing a FIFO", alf, fifo, listing + "Not a regular file"},
        {"listing a folder", alf, folder, listing + "Is a directory"},
        {"listing a device", alf, device, listing + "Not a regular file"},
        {"project missing", opj, missing, project + "No such file or directory"},
        {"project a FIFO", opj, fifo, project + "Not a regular file"},
        {"project a device", opj, device, project + "Not a regular file"},
        {"program missing", exe, missing, source + "No such file or directory"},
        {"program a FIFO", exe, fifo, source + "Not a regular file"},
        {"program a folder", exe, folder, source + "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string kept = c.Path + ".kept";
        std::filesystem::rename(c.Path, kept);
        c.Make(c.Path);
        ExpectRefused(c.Message);
        std::filesystem::remove(c.Path);
        std::filesystem::rename(kept, c.Path);
    }
    EXPECT_TRUE(OpenProjectFile(S(), L->Host, opj));
}

// The program beside a project is checked against the one the project was saved from: another
// format, another size or other headers are refused before anything is read from it; a project
// saved before projects kept the record opens over the same program as it always did.
TEST_F(DamagedProject, AProgramReplacedSinceTheSaveIsRefused) {
    const std::string opj = L->Path("prog.opj"), exe = L->Path("prog.exe");
    const std::string program = test::ReadFileText(exe);
    const std::string changed = "Error: Project File " + opj + " Was Saved From Another Program: Its Source File " +
                                exe + " Was Replaced or Changed Since";
    const auto text = [](const fixtures::Bytes& b) { return std::string(b.begin(), b.end()); };
    std::string header = program;
    header[0x88] = static_cast<char>(header[0x88] ^ 1); // the time stamp of the PE header
    struct Case {
        const char* What;
        std::string Program;
        std::string Message;
    };
    const Case cases[] = {
        {"an NE program", text(fixtures::BuildNe(fixtures::SampleNe())),
         "Error: Project File " + opj + " Was Saved From a PE File, but Its Source File " + exe + " Is an NE File Now"},
        {"an LE driver", text(fixtures::BuildLe(fixtures::DriverWithThreeObjects())),
         "Error: Project File " + opj + " Was Saved From a PE File, but Its Source File " + exe + " Is an LE File Now"},
        {"raw bytes", std::string(0x300, '\x90'),
         "Error: Project File " + opj + " Was Saved From a PE File, but Its Source File " + exe +
             " Is a Raw Binary File Now"},
        {"a byte more", program + '\0', changed},
        {"a header byte changed", header, changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Write("prog.exe", c.Program);
        ExpectRefused(c.Message);
    }
    Write("prog.exe", program);
    Bytes old = Good;
    std::fill(old.begin() + PairRecordAt, old.begin() + PairRecordAt + 32, '\0');
    Write("prog.opj", old);
    EXPECT_TRUE(OpenProjectFile(S(), L->Host, opj));
}

} // namespace
} // namespace zorbix
