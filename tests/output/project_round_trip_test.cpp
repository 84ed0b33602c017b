// Saving a listing with its project file and opening the project again gives the same listing,
// line arrays, marks, navigation values, import tables, segment lines and string texts, without
// a walk; and the file's bytes are laid out field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "analysis/resource_test_support.h"
#include "fixtures/le_builder.h"
#include "fixtures/ne_builder.h"
#include "listing/listing_reader.h"
#include "output/project_file.h"
#include "output/project_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using test::LoadListing;
using test::OpenProject;

// One program to send through save and reopen. Raw holds the dialog answer handed to LoadListing;
// the PE, NE and LE rows leave it empty.
struct RoundTrip {
    const char* What;
    std::string Name;
    Bytes Image;
    std::optional<RawBinaryDialogData> Raw;
};

// Reads a prebuilt program whole. The function returns a value, so a fatal ASSERT cannot be used
// here: a file that does not open is recorded as a failure, with the build's notes on what is
// missing, and empty bytes go back to the caller.
Bytes MingwProgram(const std::string& name) {
    std::ifstream in(std::string(ZORBIX_MINGW_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name << " " << ZORBIX_MINGW_MISSING << ZORBIX_MINGW64_MISSING;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<RoundTrip> RoundTrips() {
    // The row below starts this image at hex 20, so the ret at 0x40 lies 0x20 bytes into the code
    // and nops surround it.
    Bytes raw(0x80, 0x90);
    raw[0x40] = 0xC3;
    // A COM program: mov dx,0110; mov ah,9; int 21; ret; then its text.
    Bytes com = {0xBA, 0x10, 0x01, 0xB4, 0x09, 0xCD, 0x21, 0xC3};
    // Eight bytes of code padded with nops to 0x10, where the text starts. A COM file is loaded at
    // 0x100, so the text is at 0x110, the address that mov dx takes. The '$' ends the text for the
    // DOS print call.
    com.resize(0x10, 0x90);
    for (char ch : std::string("Hello, world$"))
        com.push_back(static_cast<std::uint8_t>(ch));
    // The test cuts each Name at its first dot to get the base name of the pair, so a name here
    // should hold one dot, before the extension.
    return {
        {"PE with a second code object, imports and strings", "prog.exe", test::ProjectPe(), std::nullopt},
        {"PE32+ with a second code object, imports and strings", "prog64.exe", test::ProjectPe64(), std::nullopt},
        {"NE with imports and data segments", "sample.exe", fixtures::BuildNe(fixtures::SampleNe()), std::nullopt},
        {"raw binary from a start offset", "blob.bin", raw, RawBinaryDialogData{"20", false}},
        {"COM file", "tool.com", com, RawBinaryDialogData{"0", true}},
        {"LE driver", "driver.vxd", fixtures::BuildLe(fixtures::DriverWithThreeObjects()), std::nullopt},
        {"MinGW program with texts in .rdata, ASCII and wide", "strings.exe", MingwProgram("strings_mov.exe"),
         std::nullopt},
        {"MinGW x64 program with texts in .rdata, ASCII and wide", "strings64.exe", MingwProgram("x64/strings.exe"),
         std::nullopt},
    };
}

// Address lines of the code listing get found marks, as the lookups and searches give them.
void AddFoundMarks(ListingStore& st) {
    LineBuffer buffer;
    int marked = 0;
    // Stops after three address lines or at the end of the listing. The values given are 0x0900,
    // 0x0901 and 0x0902, all different, so marks that came back on each other's lines would fail
    // the comparison of LineColours.
    for (std::uint32_t n = st.CodeListingLine; n < st.LineCount && marked < 3; ++n) {
        if (ReadLine(st, n, buffer).rfind(":", 0) != 0) continue;
        MarkFound(st, n, static_cast<std::uint16_t>(0x0900 + marked));
        ++marked;
    }
    // The last counted line gets a mark too, with a value of its own, so that a line far from the
    // first three is also covered.
    MarkFound(st, st.LineCount - 1, 0x0400);
}

// The counts are asserted before anything is indexed by them. A failed ASSERT leaves just this
// helper; the calling test goes on with its other comparisons.
void ExpectSameImports(const ImageTables& a, const ImageTables& b) {
    ASSERT_EQ(a.ImportModuleCount, b.ImportModuleCount);
    for (std::uint32_t m = 0; m < a.ImportModuleCount; ++m) {
        const ImportModule& x = a.ImportTable[m];
        const ImportModule& y = b.ImportTable[m];
        EXPECT_EQ(x.Name, y.Name);
        ASSERT_EQ(x.FunctionCount, y.FunctionCount) << x.Name;
        for (std::uint16_t i = 0; i < x.FunctionCount; ++i) {
            EXPECT_EQ(x.Functions[i].SlotAddress, y.Functions[i].SlotAddress);
            EXPECT_EQ(x.Functions[i].Hint, y.Functions[i].Hint);
            EXPECT_EQ(x.Functions[i].Name, y.Functions[i].Name);
            EXPECT_EQ(x.Functions[i].BoundValue, y.Functions[i].BoundValue);
        }
    }
}

// Compares the texts that the offsets lead to, not the offsets themselves, so two pools laid out
// differently still count as the same. Each text must end in a zero byte inside its pool.
void ExpectSameStrings(const StringRefTable& a, const StringRefTable& b) {
    ASSERT_EQ(a.StringRefCount, b.StringRefCount);
    for (std::uint32_t i = 0; i < a.StringRefCount; ++i)
        EXPECT_STREQ(a.StringPool.data() + a.StringOffsets[i], b.StringPool.data() + b.StringOffsets[i]);
}

// Each row is loaded, marked, saved and opened again into a second state, r, which is then
// compared with the first, s. The changes to s must come before SaveListing, or the project would
// not hold them. A failed ASSERT in one row ends the test and leaves the later rows unrun.
TEST(ProjectRoundTrip, ReopensEveryKindOfListingWithoutAWalk) {
    for (RoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(c.What);
        auto l = LoadListing(c.Name, c.Image, c.Raw);
        ASSERT_TRUE(l->Loaded);
        DisassemblyState& s = *l->State;
        AddFoundMarks(s.Listing);
        // A goto moved Goto Code Location's next value: a 16-bit listing's is saved, a flat one
        // starts again at its code start.
        const CodeAddress codeStart = s.Navigation.GotoLocation;
        const bool seg16 = codeStart.Kind == ListingKind::Seg16;
        // Both branches move the value away from the code start, so the comparison below can tell
        // a value that was saved from one that started again. For a flat listing, getting the
        // offset plus 4 back would be a failure.
        s.Navigation.GotoLocation =
            seg16 ? SegmentAddress(3, 0x1234) : FlatAddress(codeStart.Kind, codeStart.Offset + 4);
        const CodeAddress expectedLocation = seg16 ? s.Navigation.GotoLocation : codeStart;
        // Listing and project share the program's folder and base name, because opening finds the
        // other two files from the project's path: strings64.exe goes with strings64.alf and
        // strings64.opj.
        const std::string base = l->Path(c.Name.substr(0, c.Name.find('.')));
        ASSERT_TRUE(SaveListing(s, l->Host, base + ".alf")) << testing::PrintToString(l->Host.MessageLines());
        auto p = OpenProject(base + ".opj");
        ASSERT_TRUE(p->Opened) << testing::PrintToString(p->Host.MessageLines());
        DisassemblyState& r = *p->State;

        // No walk: no progress, no walk status, not a line written.
        EXPECT_EQ(p->Host.ProgressBegins, 0);
        for (const std::string& status : p->Host.StatusTexts)
            EXPECT_EQ(status.find("Disassembling"), std::string::npos);
        EXPECT_TRUE(r.Listing.LoadedFromProject);
        EXPECT_TRUE(r.Listing.ListingUnsaved);
        // The reopened listing works on the saved text file itself, not on a copy of it, and still
        // counts as unsaved.
        EXPECT_EQ(r.Listing.WorkingFile.Path(), base + ".alf");
        EXPECT_EQ(test::WorkingFileBytes(r.Listing), test::WorkingFileBytes(s.Listing));

        const ListingStore& a = s.Listing;
        const ListingStore& b = r.Listing;
        // Both counts have to agree before the loop, which indexes the arrays of both stores up to
        // LinesStored.
        ASSERT_EQ(b.LineCount, a.LineCount);
        ASSERT_EQ(b.LinesStored, a.LinesStored);
        for (std::uint32_t n = 0; n < a.LinesStored; ++n) {
            // The whole word is compared: the line's offset in the text and, in its top bits, its
            // marks.
            ASSERT_EQ(b.LineIndex[n], a.LineIndex[n]) << n;
            ASSERT_EQ(b.LineSizes[n], a.LineSizes[n]) << n;
            ASSERT_EQ(b.LineColours[n], a.LineColours[n]) << n;
        }
        EXPECT_EQ(test::ListingLines(r.Listing), test::ListingLines(s.Listing));
        EXPECT_EQ(b.CodeListingLine, a.CodeListingLine);
        EXPECT_EQ(b.EntryPointLine, a.EntryPointLine);
        EXPECT_EQ(b.EntryPointLineKnown, a.EntryPointLineKnown);
        EXPECT_EQ(b.WalkEndAddress, a.WalkEndAddress);

        const WalkState& w = s.Walk;
        const WalkState& v = r.Walk;
        EXPECT_EQ(v.CodeStartAddress, w.CodeStartAddress);
        EXPECT_EQ(r.Navigation.GotoLocation, expectedLocation);
        EXPECT_EQ(v.SegmentFirstLine, w.SegmentFirstLine);
        EXPECT_EQ(v.SegmentLastLine, w.SegmentLastLine);
        EXPECT_EQ(r.Decode.Kind, s.Decode.Kind);
        EXPECT_EQ(b.Kind, a.Kind);
        // These four walk values are compared for flat code only; for a 16-bit listing the test
        // makes no demand on them.
        if (s.Decode.Kind != CodeKind::Code16) {
            EXPECT_EQ(v.WalkLength, w.WalkLength);
            EXPECT_EQ(v.SecondObjectShift, w.SecondObjectShift);
            EXPECT_EQ(v.SecondObjectStartAddress, w.SecondObjectStartAddress);
            EXPECT_EQ(v.FirstObjectLastAddress, w.FirstObjectLastAddress);
        }

        const ImageTables& x = s.Image;
        const ImageTables& y = r.Image;
        ExpectSameImports(x, y);
        EXPECT_EQ(y.ObjectCount, x.ObjectCount);
        EXPECT_EQ(y.NeLastCodeSegment, x.NeLastCodeSegment);
        EXPECT_EQ(y.Is16BitBinary, x.Is16BitBinary);
        EXPECT_EQ(y.IsComFile, x.IsComFile);
        EXPECT_EQ(y.CodeFileOffset, x.CodeFileOffset);
        EXPECT_EQ(y.CodeRva, x.CodeRva);
        ExpectSameStrings(s.Strings, r.Strings);
        EXPECT_EQ(r.Input.InputPath, s.Input.InputPath);
        EXPECT_EQ(r.Input.InputExtension, s.Input.InputExtension);
    }
}

// What each fixture brings to the table above, so that its comparisons compare something.
TEST(ProjectRoundTrip, TheFixturesCarryWhatTheRoundTripsCompare) {
    auto pe = LoadListing("prog.exe", test::ProjectPe());
    EXPECT_EQ(pe->State->Image.ImportModuleCount, 2u);
    EXPECT_EQ(pe->State->Strings.StringRefCount, 2u);
    EXPECT_EQ(pe->State->Walk.SecondObjectStartAddress, 0x403000u);
    EXPECT_EQ(pe->State->Walk.FirstObjectLastAddress,
              0x4011F7u); // db 9 DUP(0) ends the first object
    EXPECT_NE(pe->State->Walk.SecondObjectShift, 0u);
    auto pe64 = LoadListing("prog64.exe", test::ProjectPe64());
    EXPECT_EQ(pe64->State->Listing.Kind, ListingKind::Flat64);
    EXPECT_EQ(pe64->State->Strings.StringRefCount, 2u);
    EXPECT_EQ(pe64->State->Walk.SecondObjectStartAddress, 0x3000u);
    const std::vector<std::string> lines = test::ListingLines(pe64->State->Listing);
    // Counts the lines that begin with the import reference text; rfind from position 0 is a test
    // for a prefix.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("* Reference To: ", 0) == 0; }),
              3);
    for (const char* name : {"strings_mov.exe", "x64/strings.exe"}) {
        auto mingw = LoadListing("strings.exe", MingwProgram(name));
        const StringRefTable& t = mingw->State->Strings;
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < t.StringRefCount; ++i)
            texts.push_back(t.StringPool.data() + t.StringOffsets[i]);
        // The pool keeps a text as the listing shows it, with its quotes and with an L before a
        // wide one, so these two searches tell the wide text from the ASCII one.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "L\"Wide caption\""), texts.end()) << name;
        EXPECT_NE(std::find(texts.begin(), texts.end(), "\"Read-only literal\""), texts.end()) << name;
    }
    auto ne = LoadListing("sample.exe", fixtures::BuildNe(fixtures::SampleNe()));
    EXPECT_GT(ne->State->Image.ImportTable[0].FunctionCount, 0u); // collected by the walk
    // Were these values zero, the round trip would compare zeros with zeros and pass without
    // showing anything.
    EXPECT_GT(ne->State->Walk.SegmentFirstLine[2], 0u);
    EXPECT_GT(ne->State->Strings.StringRefCount, 0u);
}

TEST(ProjectRoundTrip, ARawProjectWithoutItsRecordStartsAtOffsetZero) {
    Bytes raw(0x80, 0x90);
    auto l = LoadListing("blob.bin", raw, RawBinaryDialogData{"20", false});
    ASSERT_TRUE(SaveListing(*l->State, l->Host, l->Path("blob.alf")));
    std::string project = test::ReadFileText(l->Path("blob.opj"));
    // The record starts at byte 50: 4 bytes of extension, ten 32-bit values and three 16-bit ones,
    // 4 + 40 + 6.
    ASSERT_EQ(project.substr(50, 4), "RAWB");
    // Clears bytes 50 to 125, up to the segment lines at 126. That takes out the RAWB record and
    // also the PAIR record behind it at 62, as in a project saved before either was kept.
    std::memset(project.data() + 50, 0, 76);
    l->Dir.Write("blob.opj", std::vector<unsigned char>(project.begin(), project.end()));
    auto p = OpenProject(l->Path("blob.opj"));
    ASSERT_TRUE(p->Opened);
    // The start offset comes from the record alone: without it the reopened project falls back to
    // 0, though the listing was made from 0x20.
    EXPECT_EQ(p->State->Image.CodeFileOffset, 0u);
    EXPECT_EQ(l->State->Image.CodeFileOffset, 0x20u);
}

// The walk stopped at the line limit: the arrays end two lines short of LineCount + 100.
TEST(ProjectRoundTrip, AListingStoppedAtTheLineLimitSavesAndReopens) {
    fixtures::PeImage image;
    image.EntryPointRva = 0x1000;
    // A nop is one byte long, so this section has 130000 instructions, enough for the walk to run
    // into the line limit; the asserts below make sure that it did.
    image.Sections.push_back({".text", 0x1000, fixtures::PeCode, Bytes(130000, 0x90), 0, 130000});
    auto l = LoadListing("big.exe", fixtures::BuildPe(image));
    ListingStore& st = l->Listing();
    ASSERT_EQ(st.LinesStored, st.MaxLines);
    // LineCount is MaxLines - 98 here. The project file has a size for each of LineCount + 100
    // lines, two more than the arrays have room for, so saving and opening must both stop at the
    // arrays' end.
    ASSERT_EQ(st.LineCount + 100, st.MaxLines + 2);
    // Marks the highest line the arrays hold, the one that an error of one at the limit would
    // lose.
    MarkFound(st, st.LinesStored - 1, 0x0100);
    ASSERT_TRUE(SaveListing(*l->State, l->Host, l->Path("big.alf")));
    auto p = OpenProject(l->Path("big.opj"));
    ASSERT_TRUE(p->Opened) << testing::PrintToString(p->Host.MessageLines());
    EXPECT_EQ(p->State->Listing.LinesStored, st.LinesStored);
    EXPECT_EQ(p->State->Listing.LineColours[st.LinesStored - 1], 0x0100u);
    EXPECT_EQ(test::LineText(p->State->Listing, st.LineCount - 2), ":FFFFFFFF    End Of Listing");
}

// The resources of a reopened project are read again for the lists and the dialog viewer, while
// their section stays the one the saved listing holds, once.
TEST(ProjectRoundTrip, RebuildsTheResourcesWithoutListingThemTwice) {
    fixtures::NeImage ne = fixtures::SampleNe();
    // Gives the NE sample a single string resource, so that the 16-bit resource reader has
    // something to read again.
    ne.Resources = {{ResourceTypes::String, "", {{1, "", fixtures::NeStringBlock({"Hello from 16 bits"})}}}};
    const std::string program = test::ResourceProgram(false);
    ASSERT_FALSE(program.empty());
    const std::string bytes = test::ReadFileText(program);
    const struct {
        const char* Name;
        Bytes Image;
    } cases[] = {{"prog.exe", Bytes(bytes.begin(), bytes.end())}, {"sample.exe", fixtures::BuildNe(ne)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto l = LoadListing(c.Name, c.Image);
        ASSERT_TRUE(l->Loaded);
        const ResourceSet& saved = l->State->Resources;
        // Guards the comparisons below: with no strings in the first load, the loop over them
        // would pass without comparing anything.
        ASSERT_FALSE(saved.Strings.empty());
        const std::string base = l->Path(std::string(c.Name).substr(0, std::string(c.Name).find('.')));
        ASSERT_TRUE(SaveListing(*l->State, l->Host, base + ".alf"));
        auto p = OpenProject(base + ".opj");
        ASSERT_TRUE(p->Opened) << testing::PrintToString(p->Host.MessageLines());
        const std::vector<std::string> lines = test::ListingLines(p->State->Listing);
        EXPECT_EQ(lines, test::ListingLines(l->State->Listing));
        // Equal listings are not enough, as both could hold the section twice; the banner must
        // appear exactly once.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), test::ResourcesBanner), 1);

        const ResourceSet& reread = p->State->Resources;
        ASSERT_EQ(reread.Tree.Entries.size(), saved.Tree.Entries.size());
        for (std::size_t i = 0; i < saved.Tree.Entries.size(); ++i) {
            const ResourceEntry& a = saved.Tree.Entries[i];
            const ResourceEntry& b = reread.Tree.Entries[i];
            EXPECT_EQ(std::tie(b.Type, b.Name, b.Language, b.FileOffset, b.Size),
                      std::tie(a.Type, a.Name, a.Language, a.FileOffset, a.Size));
        }
        ASSERT_EQ(reread.Strings.size(), saved.Strings.size());
        for (std::size_t i = 0; i < saved.Strings.size(); ++i)
            EXPECT_EQ(reread.Strings[i].Text, saved.Strings[i].Text);
        ASSERT_EQ(reread.Dialogs.size(), saved.Dialogs.size());
        // Dialogs are compared by their number of controls and menus by their number alone, so a
        // difference inside a control or a menu would not show here.
        for (std::size_t d = 0; d < saved.Dialogs.size(); ++d)
            EXPECT_EQ(reread.Dialogs[d].Value.Controls.size(), saved.Dialogs[d].Value.Controls.size());
        EXPECT_EQ(reread.Menus.size(), saved.Menus.size());
    }
}

// Little-endian stores in the order of the file.
struct Expected {
    std::string Bytes;
    void U8(std::uint8_t v) { Bytes.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    // The low half goes first, whatever the byte order of the machine: U32(0x10) appends 10 00 00
    // 00.
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Text(const std::string& t) { Bytes += t; }
    void Zeros(std::size_t n) { Bytes.append(n, '\0'); }
};

// A raw binary from offset 4: push 0000000C; ret; then a text that the push points at.
TEST(ProjectFileLayout, ASmallListingIsWrittenFieldByField) {
    // The text starts at file offset 12, which is the 0C that the push holds. Code addresses count
    // from the start offset 4, so the push is listed at 00000000. With its final zero the image is
    // 22 bytes long.
    Bytes raw = {0, 0, 0, 0, 0x68, 0x0C, 0, 0, 0, 0xC3, 0, 0};
    for (char ch : std::string("Some text"))
        raw.push_back(static_cast<std::uint8_t>(ch));
    raw.push_back(0);
    auto l = LoadListing("tiny.bin", raw, RawBinaryDialogData{"4", false});
    ASSERT_TRUE(l->Loaded);
    const std::vector<std::string> lines = test::ListingLines(l->Listing());
    // A text that is not found gives lines.size(), which the two ASSERT_LT checks below turn into
    // a failure.
    const auto lineOf = [&](const std::string& text) {
        return static_cast<std::uint32_t>(std::find(lines.begin(), lines.end(), text) - lines.begin());
    };
    const std::string reference = "* Possible StringData Ref from Data Obj ->\"Some text\"";
    const std::uint32_t referenceLine = lineOf(reference);
    const std::uint32_t instruction = lineOf(":00000000 680C000000              push 0000000C");
    ASSERT_LT(referenceLine, lines.size());
    ASSERT_LT(instruction, lines.size());
    MarkFound(l->Listing(), instruction, 0x0900);
    ASSERT_TRUE(SaveListing(*l->State, l->Host, l->Path("tiny.alf")));

    const std::uint32_t lineCount = 141; // 39 lines, the trailer's 100 space lines, its end line and one more
    ASSERT_EQ(l->Listing().LineCount, lineCount);
    Expected e;
    // The length is passed so that the zero byte is kept: the extension fills a field of 4 bytes.
    e.Text(std::string("bin\0", 4));
    // Line counts, the walk's last address (je 00000012 at 10), one string reference.
    for (std::uint32_t v : {lineCount, 19u, 0u, 0x10u, 0u, 1u, 0u, 0u, 0u, 0u})
        e.U32(v);
    // The ten values above end at byte 44, so these three 16-bit fields are at 44, 46 and 48.
    e.U16(0);    // NE alignment shift
    e.U16(1);    // one object
    // 22 bytes of image less the 4 before the start offset are 18, or 0x12.
    e.U16(0x12); // code bytes from offset 4
    e.Text("RAWB");
    e.U32(4);
    e.U32(0);
    // What the pair was saved with: a raw binary of its size, a listing of the text's; the two
    // checksums are taken from the file (the open tests show what they catch).
    const std::string text = test::ReadFileText(l->Path("tiny.alf"));
    const std::string project = test::ReadFileText(l->Path("tiny.opj"));
    e.Text("PAIR");
    e.U32(0);
    e.U32(static_cast<std::uint32_t>(raw.size()));
    e.U32(0);
    // Copied from the file at the offset reached so far, byte 78, so these four bytes always
    // match; what is tested is that the fields around them are in their places.
    e.Text(project.substr(e.Bytes.size(), 4));
    e.U32(static_cast<std::uint32_t>(text.size()));
    e.U32(0);
    e.Text(project.substr(e.Bytes.size(), 4));
    e.Zeros(32);
    // 300 entries of 8 bytes, from byte 126 to 2526. A raw binary has no import modules, so the
    // segment count follows at once.
    e.Zeros(2400); // segment lines
    e.U16(0);      // no NE segments, the word after, 32-bit code, the one entry past the table
    e.U16(0);
    e.U32(0);
    e.Zeros(8);
    // The sizes as the text file has them, lines 98 past LineCount; zeros for the last two.
    std::size_t sized = 0;
    // A size is the length of the line without its CR LF, kept in one byte; the search goes on
    // after the pair.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2, ++sized)
        e.U8(static_cast<std::uint8_t>(end - at));
    EXPECT_EQ(sized, lineCount + 98);
    // 141 + 100 entries less the 239 lines of the text leave 2.
    e.Zeros(lineCount + 100 - sized);
    // Marks in line order: the reference, its separator, the found instruction.
    e.U32(referenceLine);
    // A mark record is 7 bytes: the line, its mark byte and its 16-bit colour value. 0x80 marks a
    // string reference.
    e.U8(0x80);
    // For a string reference the value carries the length of the line in its high byte: 53
    // characters give 0x3500.
    e.U16(static_cast<std::uint16_t>(reference.size() << 8));
    e.U32(referenceLine + 1);
    e.U8(0x80);
    e.U16(35 << 8);
    e.U32(instruction);
    // The found bit by itself, followed by the value that MarkFound was given above.
    e.U8(0x10);
    e.U16(0x0900);
    // A record of zeros ends the marks.
    e.Zeros(7);
    // The offset of the one string reference, at the start of the pool.
    e.U32(0);
    e.Text("\"Some text\"");
    // The last text takes up 60 bytes of the pool whatever its length; with its quotes this one
    // has 11.
    e.Zeros(60 - 11);
    // The sizes must agree before the loop indexes both strings. Comparing byte by byte names the
    // offset of the first difference.
    ASSERT_EQ(project.size(), e.Bytes.size());
    for (std::size_t i = 0; i < project.size(); ++i)
        ASSERT_EQ(project[i], e.Bytes[i]) << "byte " << i;
}

} // namespace
} // namespace zorbix
