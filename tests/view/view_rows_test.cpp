// The rows of a screen read from a real listing store, and the status text of its top line.
#include "view/view_rows.h"

#include <gtest/gtest.h>

#include "listing/listing_reader.h"
#include "listing/listing_store.h"
#include "support/listing_lines.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/code_offsets.h"
#include "view/pages.h"

namespace zorbix {
namespace {

// Each test gets its own store and working file. The directory and host are declared before the
// store, so they are destroyed after it.
class ViewRows : public testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(AllocateLineArrays(*Listing, Host, 0));
        ASSERT_TRUE(CreateWorkingFile(*Listing, {Dir.Path().string()}));
        View.LinesPerPage = 14; // 10 listing lines a page
        View.LinesPerScreen = 6;
        View.ListingShown = true;
    }
    // This runs before the members are destroyed, so the working file is removed while its
    // directory still exists.
    void TearDown() override { DeleteWorkingFile(*Listing); }

    // A length of 0 leaves the lines as plain "line N"; otherwise they are padded to that length.
    void WriteLines(std::uint32_t count, std::size_t length = 0) { test::WriteNumberedLines(*Listing, count, length); }
    // Rebuilds Slice from the view as it stands, so a test sets TopLine and the screen size first.
    // The texts are copied out and stay valid after the next rebuild; tests that inspect
    // Slice.Rows call this just to fill it.
    std::vector<std::string> Texts() {
        BuildRows(View, *Listing, Slice);
        std::vector<std::string> out;
        for (const ViewRow& r : Slice.Rows)
            out.emplace_back(Slice.RowText(r));
        return out;
    }

    test::TempDir Dir;
    test::ScriptedHost Host;
    std::unique_ptr<ListingStore> Listing = std::make_unique<ListingStore>();
    ViewState View;
    ViewSlice Slice;
};

TEST_F(ViewRows, ASeparatorTakesARowOfItsOwn) {
    WriteLines(40);
    View.TopLine = 10;
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{PageSeparatorText(2), "line 10", "line 11", "line 12", "line 13", "line 14"}));
    View.TopLine = 12;
    EXPECT_EQ(Texts(), (std::vector<std::string>{"line 12", "line 13", "line 14", "line 15", "line 16", "line 17"}));
    View.TopLine = 7; // the separator pushes line 12 off the screen
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"line 7", "line 8", "line 9", PageSeparatorText(2), "line 10", "line 11"}));
}

// The page moves ask ScreenShowsPageStart instead of looking at what was drawn: it must say
// exactly when the rows of the screen hold a separator.
TEST_F(ViewRows, TheScreenShowsASeparatorExactlyWhenOneOfItsLinesStartsAPage) {
    WriteLines(37);
    for (std::uint32_t screen : {1u, 2u, 5u, 6u, 10u, 11u, 12u, 25u, 60u}) {
        for (std::uint32_t top = 0; top < 37; ++top) {
            SCOPED_TRACE(std::to_string(top) + " from a screen of " + std::to_string(screen));
            View.TopLine = top;
            View.LinesPerScreen = screen;
            bool separator = false;
            for (const std::string& text : Texts())
                separator = separator || text.starts_with("|------------------------------ Start of Page");
            EXPECT_EQ(ScreenShowsPageStart(top, screen, View.LinesPerPage, 37), separator);
        }
    }
}

// A slice has as many rows as the screen even when lines run out, so the missing ones come back as
// empty texts.
TEST_F(ViewRows, RowsPastTheStoredLinesAreBlank) {
    WriteLines(3);
    EXPECT_EQ(Texts(), (std::vector<std::string>{PageSeparatorText(1), "line 0", "line 1", "line 2", "", ""}));
    View.TopLine = 2;
    EXPECT_EQ(Texts(), (std::vector<std::string>{"line 2", "", "", "", "", ""}));
}

TEST_F(ViewRows, ASliceOfMoreThanSixteenKilobytesIsReadWhole) {
    View.LinesPerPage = 1000;
    View.LinesPerScreen = 100;
    // The screen's 100 lines of 250 characters come to 25000 bytes, more than the 16384 the test
    // has to exceed.
    WriteLines(200, 250);
    View.TopLine = 50;
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 100u);
    for (std::uint32_t i = 0; i < 100; ++i) {
        std::string expected = "line " + std::to_string(50 + i);
        expected.resize(250, char('a' + (50 + i) % 26));
        EXPECT_EQ(texts[i], expected) << i;
    }
}

TEST_F(ViewRows, MarksAndSpansGiveTheRowColoursAndRuns) {
    WriteLine(*Listing, "plain");
    // The pending flag gives its mark to the line written while it is set, so it is cleared again
    // right after.
    Listing->ImportRefPending = true;
    WriteLine(*Listing, ":00401000 FF1500204000           call dword ptr [00402000]");
    Listing->ImportRefPending = false;
    // The mark shares the index entry with the line's kind and is therefore or-ed in; a plain
    // assignment would lose the kind.
    Listing->LineIndex[1] |= FoundMark;
    // The low byte is the first column of the match and the high byte its last, inclusive: 10 to
    // 14 makes a run of 14 - 10 + 1 = 5 characters.
    Listing->LineColours[1] = 10 | (14 << 8);
    View.TopLine = 0;
    View.LinesPerScreen = 3;
    Texts();
    ASSERT_EQ(Slice.Rows.size(), 3u);
    // A found line needs at most three runs: the text before the match, the match and the text
    // after it.
    TextRun runs[3];
    EXPECT_EQ(RowRuns(Slice.Rows[1], runs), 1); // the plain line: one black run
    EXPECT_EQ(runs[0].Colour, Black);
    ASSERT_EQ(RowRuns(Slice.Rows[2], runs), 3);
    EXPECT_EQ(runs[0].Start, 0u);
    EXPECT_EQ(runs[0].Length, 10u);
    EXPECT_EQ(runs[0].Colour, Blue);
    EXPECT_EQ(runs[1].Start, 10u);
    EXPECT_EQ(runs[1].Length, 5u);
    EXPECT_EQ(runs[1].Colour, Red);
    EXPECT_EQ(runs[2].Start, 15u);
    EXPECT_EQ(runs[2].Colour, Blue);
}

// Each kind of line the walks write is drawn in a colour of its own, found or not; an added kind
// shows in no colour of the others.
TEST_F(ViewRows, EachKindOfLineHasAColourOfItsOwn) {
    struct Case {
        const char* Text;
        std::uint32_t Kind;
        Rgb Colour;
    };
    const Case cases[] = {
        {"plain", 0, Black},
        {"* Reference To: KERNEL32.GetTickCount, Ord:0000h", ImportRefMark, Blue},
        {"Exported fn(): Alpha - Ord:0001h", ExportMark, Navy},
        {"* Possible StringData Ref from Data Obj ->\"text\"", StringRefMark, Green},
        {"* Referenced by CALL at :00401000", CrossRefMark, Purple},
        {"//******************** Function main ********************", BannerMark, Teal},
    };
    for (const Case& c : cases) {
        // All the flags are set anew for each line, so a mark from the case before can't carry
        // over. Cross references and banners share one field that holds the mark itself.
        Listing->ImportRefPending = c.Kind == ImportRefMark;
        Listing->ExportLinePending = c.Kind == ExportMark;
        Listing->StringRefPending = c.Kind == StringRefMark;
        Listing->AnnotationMark = c.Kind == CrossRefMark || c.Kind == BannerMark ? c.Kind : 0;
        WriteLine(*Listing, c.Text);
    }
    Listing->ImportRefPending = Listing->ExportLinePending = false;
    Listing->AnnotationMark = 0;
    const std::uint32_t count = std::size(cases);
    // The kinds are read back before any match is marked, which checks what WriteLine stored on
    // its own.
    for (std::uint32_t n = 0; n < count; ++n)
        EXPECT_EQ(LineKind(*Listing, n), cases[n].Kind) << cases[n].Text;
    // Every line found: the match red, the rest in the colour of its kind.
    for (std::uint32_t n = 0; n < count; ++n)
        MarkFound(*Listing, n, static_cast<std::uint16_t>(2 | (3 << 8)));
    View.TopLine = 0;
    View.LinesPerScreen = count + 1;
    Texts();
    for (std::uint32_t n = 0; n < count; ++n) {
        const ViewRow& row = Slice.Rows[n + 1]; // the page's separator comes first
        EXPECT_EQ(row.Colours.Outside, cases[n].Colour) << cases[n].Text;
        EXPECT_EQ(row.Colours.Inside, Red) << cases[n].Text;
        // Comparing only with earlier cases covers each pair once. The plain line, kind 0, is left
        // out of the comparison.
        for (std::uint32_t m = 0; m < n; ++m) {
            if (cases[m].Kind != 0) {
                EXPECT_NE(cases[m].Colour, cases[n].Colour) << cases[n].Text;
            }
        }
    }
    // The shift brings the mark down from bit 28, the small number that MarkColours expects.
    EXPECT_EQ(MarkColours(CrossRefMark >> 28), (ColourPair{Purple, Black})); // unfound: the kind throughout
}

TEST_F(ViewRows, StatusTextNamesTheTopCodeLinesAddressAndFileOffset) {
    ImageTables s;
    WalkState walk;
    // Only the line count is set, with no arrays or working file: 200 lines at 56 a page make 4
    // pages, and the address comes from TopLineText.
    ListingStore Counted;
    Counted.LineCount = 200;
    View.LinesPerPage = 60;
    View.LinesPerScreen = 30;
    struct Case {
        const char* Name;
        bool Ne, Raw16, Com;
        const char* Top;
        std::uint32_t TopLine;
        const char* Expected;
    };
    const Case cases[] = {
        {"32-bit", false, false, false, ":00401000 55 push ebp", 0,
         "Pg 1 of 4  Code Data @:00401000 @Offset 00000400h in File:prog.exe"},
        {"32-bit, second code object", false, false, false, ":00405010 C3 ret", 30,
         "Pg 1 and 2 of 4  Code Data @:00405010 @Offset 00002410h in File:prog.exe"},
        {"no code line", false, false, false, "Number of Objects = 0002 (decimal)", 0, "Pg 1 of 4  File:prog.exe"},
        {"NE segment 2", true, false, false, ":0002.0010 C3 ret", 60,
         "Pg 2 of 4  Code Data @:0002.0010 @Offset 00000810h in File:prog.exe"},
        {"NE segment outside the table", true, false, false, ":0003.0010 C3 ret", 0, "Pg 1 of 4  File:prog.exe"},
        {"raw 16-bit code from its start offset", false, true, false, ":0001.0004 C3 ret", 0,
         "Pg 1 of 4  Code Data @:0001.0004 @Offset 00000024h in File:prog.exe"},
        {"COM file", false, true, true, ":0001.0104 C3 ret", 0,
         "Pg 1 of 4  Code Data @:0001.0104 @Offset 00000024h in File:prog.exe"},
        {"raw 16-bit code, second segment", false, true, false, ":0002.0004 C3 ret", 0,
         "Pg 1 of 4  Code Data @:0002.0004 @Offset 00010024h in File:prog.exe"},
        {"raw 16-bit code past its last segment", false, true, false, ":0003.0004 C3 ret", 0,
         "Pg 1 of 4  File:prog.exe"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        s.IsNE = k.Ne;
        s.Is16BitBinary = k.Raw16;
        s.IsComFile = k.Com;
        s.ImageBase = k.Ne || k.Raw16 ? 0 : 0x400000;
        s.CodeRva = k.Ne || k.Raw16 ? 0 : 0x1000;
        s.CodeSize = 0x2000;
        // Address 00405010 is 0x4010 past the start of the code. Adding the code's file offset
        // 0x400 and taking off this shift of 0x2000 gives 0x2410.
        walk.SecondObjectShift = 0x2000; // the second object's code at RVA 0x5000 follows in the file
        // Raw code adds this to the address, so 0001.0004 gives 0x24. A COM file's addresses begin
        // at 0x100, which is taken off first, so 0001.0104 gives 0x24 as well. Each further
        // segment adds 0x10000.
        s.CodeFileOffset = k.Raw16 ? 0x20 : 0x400;
        s.RawImageSize = 0x18000; // raw code: two segments
        s.ObjectCount = s.NeSegmentCount = 2;
        s.SegmentTable[0].SectorOffset = 1;
        // Sector 4 of 512 bytes begins at 0x800, so 0002.0010 is at 0x810. Segment 3 is beyond the
        // count of two and gets no address part.
        s.SegmentTable[1].SectorOffset = 4;
        s.NeHeader = {};
        // The value is a shift count: 1 << 9 is 512.
        s.NeHeader[0x32] = 9; // 512-byte sectors
        View.TopLine = k.TopLine;
        View.TopLineText = k.Top;
        EXPECT_EQ(ViewStatus(View, s, walk, Counted, "prog.exe"), k.Expected);
    }
    // A listing that its walk cut short says so after its page numbers, for either cause.
    for (const ListingCut cut : {ListingCut::LineLimit, ListingCut::WriteFailed}) {
        // The view and tables still hold the last case, whose segment is out of range, so no
        // address part follows the mark.
        Counted.Cut = cut;
        EXPECT_EQ(ViewStatus(View, s, walk, Counted, "prog.exe"), "Pg 1 of 4 (Incomplete)  File:prog.exe");
    }
}

} // namespace
} // namespace zorbix
