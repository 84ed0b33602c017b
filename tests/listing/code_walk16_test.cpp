// The body of 16-bit listings: NE segments with their relocations and imported names, COM
// files, raw 16-bit code, the 16-bit zero-byte rule and the entry point cut-back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures/ne_builder.h"
#include "listing/code_walk.h"
#include "listing/listing_store.h"
#include "support/load_helper.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using fixtures::NeBytes;
using fixtures::NeImage;

const std::string Blank;
// Expected lines are compared whole, so the spaces count.
const std::string Separator = "                                  |";
const std::string EntryBanner = "//******************** Program Entry Point ********";

// ":%04u.%04X " + hex bytes padded to column 33 + " " + text.
std::string Line16(unsigned segment, unsigned offset, const std::string& hex, const std::string& text) {
    // Even the largest 32-bit segment and offset need only 22 bytes with the closing null, so the
    // buffer holds any value.
    char head[24];
    std::snprintf(head, sizeof head, ":%04u.%04X ", segment, offset);
    std::string line = head + hex;
    // Only shorter lines are resized, since resize would cut off the end of longer ones.
    // ":0001.0000 55" is filled up to 33 characters, and the text follows after one more space.
    if (line.size() < 33) line.resize(33, ' ');
    return line + " " + text;
}

// One loaded file with its state, its scripted host and the finished listing as strings. A
// position in Lines is also used as a position in the state's LineIndex.
struct Walked16 {
    test::TempDir Dir;
    test::ScriptedHost Host;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    bool Loaded = false;
    std::vector<std::string> Lines;

    // The body runs before the members are destroyed, so the state is released while the
    // directory, declared first, still exists.
    ~Walked16() { ReleaseAll(*State); }
    // Only a line equal to the whole text counts, and the first one wins; -1 means there is none.
    long Find(const std::string& text) const {
        auto it = std::find(Lines.begin(), Lines.end(), text);
        return it == Lines.end() ? -1 : static_cast<long>(it - Lines.begin());
    }
    // The lines that follow the first line equal to text.
    std::vector<std::string> After(const std::string& text, std::size_t count) const {
        // A missing line gives an empty vector, and a listing that ends early gives fewer lines
        // than asked for, so a comparison fails without reading past the end.
        long at = Find(text);
        if (at < 0) return {};
        auto begin = Lines.begin() + at + 1;
        return {begin, begin + std::min<long>(count, Lines.end() - begin)};
    }
};

// Writes the files (name, bytes) into a fresh directory and loads the first.
std::unique_ptr<Walked16> Walk(const std::vector<std::pair<std::string, NeBytes>>& files,
                               std::deque<std::optional<RawBinaryDialogData>> dialog = {}) {
    auto w = std::make_unique<Walked16>();
    ::setenv("WINEPREFIX", (w->Dir.Path() / "wine").c_str(), 1); // no system module files unless written there
    for (const auto& [name, bytes] : files)
        w->Dir.Write(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    w->Host.DialogEntries = std::move(dialog);
    if (OpenInputFile(w->State->Input, (w->Dir.Path() / files.front().first).string()))
        w->Loaded = test::LoadOpened(*w->State, w->Host);
    w->Lines = test::ListingLines(w->State->Listing);
    return w;
}

// A module file that names ordinal 5 GETVERSION (or another name), as the system's krnl386.exe
// would.
NeBytes KernelModuleFile(const std::string& ordinal5 = "GETVERSION") {
    NeImage kernel;
    kernel.Segments = {{fixtures::NeCode, {0xCB}}};
    kernel.ResidentNames = {{"KERNEL", 0}};
    kernel.NonresidentNames = {{"Kernel", 0}, {ordinal5, 5}};
    return fixtures::BuildNe(kernel);
}

TEST(CodeWalk16, NeSegmentsShowRelocatedOperandsAndFixupData) {
    auto w = Walk({{"sample.exe", fixtures::BuildNe(fixtures::SampleNe())}});
    ASSERT_TRUE(w->Loaded);
    const std::string banner1 = "//********************** Start of Code in Segment: 1 **************";
    EXPECT_EQ(w->Lines[w->Find(banner1) - 1], Blank);
    // The entry banner comes first; the names of ordinal 0 (the program entry) and of ordinal 1
    // both name the entry point.
    EXPECT_EQ(w->After(banner1, 10),
              (std::vector<std::string>{Blank, Blank, EntryBanner, Blank, "Exported fn(): SAMPLE - Ord:0000h",
                                        "Exported fn(): Sample NE image - Ord:0000h",
                                        "Exported fn(): STARTPROC - Ord:0001h", Line16(1, 0, "55", "push bp"),
                                        Line16(1, 1, "8BEC", "mov bp, sp"), Line16(1, 3, "1E", "push ds")}));
    const std::vector<std::string> expected = {
        Line16(1, 0x04, "B8FFFF", "mov ax, SEG ADDR of Segment 0003"),
        Line16(1, 0x0C, "9A21000000", "call KERNEL.Ord{0005h}"),
        Line16(1, 0x11, "9AFFFF0000", "call USER.Ord{0013h}"), // by name: the imported-names offset
        Line16(1, 0x16, "9AFFFF0000", "call 0002.0000h"),
        Line16(1, 0x1B, "9AFFFF0000", "call 0002.0018h"),
        Line16(1, 0x20, "9AFFFF0000", "call KERNEL.Ord{0005h}"),
        Line16(1, 0x25, "B8FFFF", "mov ax, OFFSET ADDR of MYLIB.Ord{0002h}"),
        Line16(1, 0x2B, "BAFFFF", "mov dx, SEGMENT ADDR of USER.Ord{0001h}"),
        Line16(1, 0x2E, "C746FE0000", "mov word ptr [bp-02], OFFSET ADDR of KERNEL.Ord{0003h}"),
        Line16(1, 0x33, "C7060000FFFF", "mov word ptr [0000], SEG ADDR of Segment 0002"),
        Line16(1, 0x3C, "FFFF", "dw OFFSET ADDR of KERNEL.Ord{0006h}"),
        Line16(1, 0x3E, "FFFF", "dw SEG ADDR of KERNEL.Ord{0006h}"),
    };
    for (const std::string& line : expected)
        EXPECT_NE(w->Find(line), -1) << line;

    // The pushed offset names a text of the data segment.
    EXPECT_EQ(w->After(Line16(1, 0x07, "8ED8", "mov ds, ax"), 4),
              (std::vector<std::string>{Blank, "* Possible StringData Ref from Data Seg 003 ->\"Hello from zorbix\"",
                                        Separator, Line16(1, 0x09, "681000", "push 0010")}));

    DisassemblyState& s = *w->State;
    // Imported lines carry the import mark.
    EXPECT_EQ(s.Listing.LineIndex[w->Find(expected[1])] & ImportRefMark, ImportRefMark);
    EXPECT_EQ(s.Listing.LineIndex[w->Find(expected[3])] & ImportRefMark, 0u);
    // The imports the relocations reveal, each name once.
    ASSERT_EQ(s.Image.ImportModuleCount, 3u);
    ASSERT_EQ(s.Image.ImportTable[0].FunctionCount, 3u);
    EXPECT_EQ(s.Image.ImportTable[0].Functions[0].Name, "KERNEL.Ord{0005h}");
    EXPECT_EQ(s.Image.ImportTable[0].Functions[0].Hint, 5u);
    EXPECT_EQ(s.Image.ImportTable[1].FunctionCount, 2u);
    EXPECT_EQ(s.Image.ImportTable[2].FunctionCount, 1u);

    // Segment 2 with its exports; the data segment gets no banner.
    EXPECT_NE(w->Find("Exported fn(): ADDPROC - Ord:0004h"), -1);
    EXPECT_NE(w->Find("Exported fn(): HELPERPROC - Ord:0005h"), -1);
    EXPECT_EQ(w->Find("//********************** Start of Code in Segment: 3 **************"), -1);
    const long second = w->Find("//********************** Start of Code in Segment: 2 **************");
    ASSERT_NE(second, -1);
    EXPECT_EQ(s.Walk.SegmentFirstLine[2], static_cast<std::uint32_t>(second + 2));
    EXPECT_EQ(s.Walk.SegmentLastLine[1], static_cast<std::uint32_t>(second - 1));

    // The trailer: 200 space lines, 100 of them within LineCount.
    EXPECT_EQ(std::count(w->Lines.end() - 100, w->Lines.end(), " "), 100);
    EXPECT_EQ(s.Listing.LinesStored, s.Listing.LineCount + 100);
    EXPECT_NE(w->Lines[s.Listing.LineCount - 101], " ");
    EXPECT_TRUE(s.Listing.ListingUnsaved);
}

// The walk gives what it finds to its caller and leaves the reader's tables as they were: the
// load keeps the functions and, for raw code, the segment count.
TEST(CodeWalk16, TheWalkReturnsTheImportsItFindsAndWritesNoImageTable) {
    test::TempDir dir;
    const NeBytes bytes = fixtures::BuildNe(fixtures::SampleNe());
    const std::string path = dir.Write("sample.exe", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    auto s = std::make_unique<DisassemblyState>();
    test::ScriptedHost host;
    ASSERT_TRUE(OpenInputFile(s->Input, path));
    ASSERT_TRUE(test::LoadOpened(*s, host, LoadMode::HeadersOnly)); // the tables, no walk
    // The code the load opens for a walk.
    ASSERT_TRUE(OpenCodeRegion(s->Input, s->Image.CodeFileOffset, s->Image.RawImageSize));
    const ImageTables before = s->Image;
    WalkRecords records{s->Input, s->Image, s->Decode, s->Listing, s->Walk, s->Strings};
    const std::optional<SegmentWalkFinds> finds = CodeWalk16(records, host, {});
    ASSERT_TRUE(finds);
    EXPECT_EQ(finds->SegmentCount, before.NeSegmentCount);
    ASSERT_EQ(finds->ImportedFunctions[0].size(), 3u);
    EXPECT_EQ(finds->ImportedFunctions[0][0].Name, "KERNEL.Ord{0005h}");
    EXPECT_EQ(finds->ImportedFunctions[1].size(), 2u);
    EXPECT_EQ(finds->ImportedFunctions[2].size(), 1u);
    for (std::size_t m = 0; m < MaxImportModules; ++m) {
        EXPECT_EQ(s->Image.ImportTable[m].FunctionCount, before.ImportTable[m].FunctionCount) << m;
        EXPECT_EQ(s->Image.ImportTable[m].Functions.size(), before.ImportTable[m].Functions.size()) << m;
    }
    EXPECT_EQ(s->Image.ObjectCount, before.ObjectCount);
    ReleaseAll(*s);
}

TEST(CodeWalk16, ImportedOrdinalsTakeTheirNamesFromTheSystemModuleFile) {
    // Only the first file is loaded; the second lies beside it to be found as the module file for
    // KERNEL. Ordinal 5 then takes its name from that file's name table.
    auto w = Walk({{"sample.exe", fixtures::BuildNe(fixtures::SampleNe())}, {"krnl386.exe", KernelModuleFile()}});
    ASSERT_TRUE(w->Loaded);
    EXPECT_NE(w->Find(Line16(1, 0x0C, "9A21000000", "call KERNEL.GETVERSION")), -1);
    // An ordinal the module file does not name keeps its number.
    EXPECT_NE(w->Find(Line16(1, 0x3C, "FFFF", "dw OFFSET ADDR of KERNEL.Ord{0006h}")), -1);
    // The import table must hold the same resolved name as the listing's text.
    EXPECT_EQ(w->State->Image.ImportTable[0].Functions[0].Name, "KERNEL.GETVERSION");
}

// Module files are looked for in the Wine system folder, then beside the input; the process's
// current directory (here the folder above the input's) does not count.
TEST(CodeWalk16, SystemModuleFilesAreLookedForInTheWineSystemFolderAndBesideTheInput) {
    const std::string system = "wine/drive_c/windows/system32/krnl386.exe";
    struct Case {
        std::vector<std::pair<std::string, NeBytes>> Modules;
        const char* Name;
    };
    const Case cases[] = {
        {{{system, KernelModuleFile("FROMSYSTEM")}}, "FROMSYSTEM"},
        {{{"in/krnl386.exe", KernelModuleFile("BESIDE")}}, "BESIDE"},
        {{{system, KernelModuleFile("FROMSYSTEM")}, {"in/krnl386.exe", KernelModuleFile("BESIDE")}}, "FROMSYSTEM"},
        {{{"krnl386.exe", KernelModuleFile("CURRENT")}}, "Ord{0005h}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::pair<std::string, NeBytes>> files = {
            {"in/sample.exe", fixtures::BuildNe(fixtures::SampleNe())}};
        files.insert(files.end(), c.Modules.begin(), c.Modules.end());
        auto w = Walk(files);
        ASSERT_TRUE(w->Loaded);
        EXPECT_NE(w->Find(Line16(1, 0x0C, "9A21000000", std::string("call KERNEL.") + c.Name)), -1);
    }
}

TEST(CodeWalk16, AnInstructionRunningIntoTheEntryPointIsCutBack) {
    NeImage image = fixtures::SampleNe();
    image.EntryIp = 2; // inside mov bp, sp
    auto w = Walk({{"sample.exe", fixtures::BuildNe(image)}});
    // The names of ordinal 0 (module name and description) stand at the entry point too.
    EXPECT_EQ(w->After(Line16(1, 0, "55", "push bp"), 7),
              (std::vector<std::string>{
                  Line16(1, 1, "8B", "db 8B "), Blank, EntryBanner, Blank, "Exported fn(): SAMPLE - Ord:0000h",
                  "Exported fn(): Sample NE image - Ord:0000h", Line16(1, 2, "EC", "in al, dx")}));
}

TEST(CodeWalk16, ADamagedRelocationChainEnds) {
    NeImage image;
    image.EntryCs = 1;
    image.Modules = {"KERNEL"};
    fixtures::NeSegment code;
    code.Data = {0x9A, 0x01, 0x00, 0x00, 0x00, 0xCB}; // the chain's first location points at itself
    // The rest of the segment is filled with nop, so the walk has code to go through after the
    // chained call.
    code.Data.resize(0x100, 0x90);
    code.Relocations = {{fixtures::NeSourceFarPointer, fixtures::NeImportOrdinal, {0x0001}, 1, 5, false}};
    image.Segments = {code};
    auto w = Walk({{"loop.exe", fixtures::BuildNe(image)}});
    ASSERT_TRUE(w->Loaded);
    EXPECT_NE(w->Find(Line16(1, 0, "9A01000000", "call KERNEL.Ord{0005h}")), -1);
    // A space as the last line belongs to the trailer, so the walk got past the looping chain and
    // finished the listing.
    EXPECT_EQ(w->Lines.back(), " ");
}

NeBytes ComFile() {
    NeBytes com(0x200, 0);
    const NeBytes code = {0xBA, 0x23, 0x01, // mov dx, 0123: "Hi"
                          0xB8, 0x26, 0x01, // mov ax, 0126: "there", after a "$"
                          0xC3};
    std::copy(code.begin(), code.end(), com.begin());
    const std::string text = "Hi$there";
    std::copy(text.begin(), text.end(), com.begin() + 0x23);
    return com;
}

TEST(CodeWalk16, ComFilesStartAt0100AndEndTextsAtADollar) {
    auto w = Walk({{"prog.com", ComFile()}}, {RawBinaryDialogData{"0", true}});
    ASSERT_TRUE(w->Loaded);
    const std::string ref = "* Possible StringData Ref from Data Seg 001 ->\"";
    EXPECT_EQ(
        w->After("//********************** Start of Code in Segment: 1 **************", 9),
        (std::vector<std::string>{Blank, Blank, ref + "Hi\"", Separator, Line16(1, 0x100, "BA2301", "mov dx, 0123"),
                                  Blank, ref + "there\"", Separator, Line16(1, 0x103, "B82601", "mov ax, 0126")}));
    EXPECT_EQ(w->State->Strings.StringRefCount, 2u);
}

TEST(CodeWalk16, RawCodeIsWalkedIn64KSegments) {
    auto w = Walk({{"big.bin", NeBytes(70000, 0x90)}}, {RawBinaryDialogData{"0", true}});
    ASSERT_TRUE(w->Loaded);
    EXPECT_NE(w->Find(Line16(1, 0xFFFE, "90", "nop")), -1);
    EXPECT_EQ(w->Find(Line16(1, 0xFFFF, "90", "nop")), -1); // a segment walks 65,535 bytes
    const long second = w->Find("//********************** Start of Code in Segment: 2 **************");
    ASSERT_NE(second, -1);
    EXPECT_EQ(w->Lines[second + 2], Line16(2, 0, "90", "nop"));
    // Segment 2 begins at file offset 65,536, which leaves 70,000 - 65,536 = 4,464 bytes, so 4463
    // is the last offset listed and 4464 must not appear.
    EXPECT_NE(w->Find(Line16(2, 4463, "90", "nop")), -1);
    EXPECT_EQ(w->Find(Line16(2, 4464, "90", "nop")), -1);
    EXPECT_EQ(w->State->Image.ObjectCount, 2);
}

// Raw code taken as 16-bit code has the operand widths of an NE code segment.
TEST(CodeWalk16, RawSixteenBitCodeHasSixteenBitOperands) {
    auto w = Walk({{"code.bin", {0x8B, 0xC1, 0x66, 0x8B, 0xC1}}}, {RawBinaryDialogData{"0", true}});
    ASSERT_TRUE(w->Loaded);
    EXPECT_EQ(
        w->After("//********************** Start of Code in Segment: 1 **************", 3),
        (std::vector<std::string>{Blank, Line16(1, 0, "8BC1", "mov ax, cx"), Line16(1, 2, "668BC1", "mov eax, ecx")}));
}

struct Zero16Case {
    const char* Name;
    NeBytes Code;
    std::vector<std::string> Expected;
};

TEST(CodeWalk16, ZeroBytesFollowTheSixteenBitRule) {
    const Zero16Case cases[] = {
        {"after two FF bytes",
         {0x90, 0xB8, 0xFF, 0xFF, 0x00, 0x90},
         {Line16(1, 0, "90", "nop"), Line16(1, 1, "B8FFFF", "mov ax, FFFF"), Line16(1, 4, "00", "db 0"), Blank, Blank,
          Line16(1, 5, "90", "nop")}},
        {"before mov ax, ds",
         {0x90, 0x90, 0x90, 0x00, 0x8C, 0xD8},
         {Line16(1, 0, "90", "nop"), Line16(1, 1, "90", "nop"), Line16(1, 2, "90", "nop"), Line16(1, 3, "00", "db 0"),
          Blank, Blank, Line16(1, 4, "8CD8", "mov ax, ds")}},
        {"after a jump",
         {0xEB, 0x02, 0x00, 0x00, 0x90},
         {Line16(1, 0, "EB02", "jmp 0004"), Blank, Blank, Line16(1, 2, "0000", "db 2 DUP(0)"), Blank, Blank,
          Line16(1, 4, "90", "nop")}},
    };
    for (const Zero16Case& c : cases) {
        auto w = Walk({{"code.bin", c.Code}}, {RawBinaryDialogData{"0", true}});
        EXPECT_EQ(
            w->After("//********************** Start of Code in Segment: 1 **************", c.Expected.size() + 1),
            [&] {
                std::vector<std::string> e = {Blank};
                e.insert(e.end(), c.Expected.begin(), c.Expected.end());
                return e;
            }())
            << c.Name;
    }
}

} // namespace
} // namespace zorbix
