// The rows of printed pages read from a real listing store, where they are drawn, and the pages a
// print covers.
#include "output/printed_page.h"

#include <gtest/gtest.h>

#include "listing/listing_store.h"
#include "support/listing_lines.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using test::DrawnText;

class PrintedPages : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(AllocateLineArrays(*Listing, Host, 0));
        ASSERT_TRUE(CreateWorkingFile(*Listing, {Dir.Path().string()}));
    }
    void TearDown() override { DeleteWorkingFile(*Listing); }

    void WriteLines(std::uint32_t count, std::size_t length = 0) { test::WriteNumberedLines(*Listing, count, length); }

    test::TempDir Dir;
    test::ScriptedHost Host;
    std::unique_ptr<ListingStore> Listing = std::make_unique<ListingStore>();
    PrintedPage Page;
};

TEST_F(PrintedPages, AThousandLinesOnSixtyRowPagesMakeEighteenPages) {
    WriteLines(1000);
    ASSERT_TRUE(BuildPrintedPage(*Listing, 1, 60, "a.exe", Page));
    EXPECT_EQ(Page.Title, "Halvex Orlenix Disassembler Listing of File: a.exe");
    ASSERT_EQ(Page.Lines.size(), 56u);
    EXPECT_EQ(Page.Lines.front(), "line 0");
    EXPECT_EQ(Page.Lines.back(), "line 55");
    EXPECT_EQ(Page.Footer, "                              Page 1 of 18");

    ASSERT_TRUE(BuildPrintedPage(*Listing, 18, 60, "a.exe", Page));
    ASSERT_EQ(Page.Lines.size(), 56u);
    EXPECT_EQ(Page.Lines[0], "line 952");
    EXPECT_EQ(Page.Lines[47], "line 999");
    for (std::size_t j = 48; j < 56; ++j)
        EXPECT_EQ(Page.Lines[j], "") << j; // empty rows before the footer
    EXPECT_EQ(Page.Footer, "                              Page 18 of 18");
}

TEST_F(PrintedPages, LinesPastTheListingAreEmpty) {
    WriteLines(20);
    Listing->LineCount = 15; // the lines after are a trailer's
    ASSERT_TRUE(BuildPrintedPage(*Listing, 2, 14, "a.exe", Page));
    EXPECT_EQ(Page.Lines,
              (std::vector<std::string>{"line 10", "line 11", "line 12", "line 13", "line 14", "", "", "", "", ""}));
    EXPECT_EQ(Page.Footer, "                              Page 2 of 2");
    ASSERT_TRUE(BuildPrintedPage(*Listing, 3, 14, "a.exe", Page)); // past the last page: all empty
    EXPECT_EQ(Page.Lines, std::vector<std::string>(10));
}

TEST_F(PrintedPages, APageOfMoreThan65535BytesIsReadWhole) {
    // 296 * 255 is 75480 bytes even without line ends, too many for a 16-bit length.
    WriteLines(700, 255); // 296 lines of 255 characters on a page of 300 rows
    ASSERT_TRUE(BuildPrintedPage(*Listing, 1, 300, "a.exe", Page));
    ASSERT_EQ(Page.Lines.size(), 296u);
    EXPECT_EQ(Page.Lines[295].size(), 255u);
    EXPECT_EQ(Page.Lines[295].substr(0, 8), "line 295");
    EXPECT_EQ(Page.Lines[295].back(), char('a' + 295 % 26));
}

TEST_F(PrintedPages, RowsAreDrawnAtTheirPlacesAndNothingWithoutAWorkingFile) {
    WriteLines(3);
    ASSERT_TRUE(BuildPrintedPage(*Listing, 1, 8, "b.dll", Page));
    test::ScriptedJob device(Host.Printed);
    // With rows of 16 the title is on row 0, the listing starts on row 2 and the footer is on row
    // 7, the last of 8. The fourth listing row is empty and draws nothing.
    RenderPrintedPage(device, 16, Page);
    ASSERT_EQ(Host.Printed.Pages.size(), 1u);
    EXPECT_EQ(Host.Printed.Pages[0],
              (std::vector<DrawnText>{{40, 0, "Halvex Orlenix Disassembler Listing of File: b.dll"},
                                      {45, 32, "line 0"},
                                      {45, 48, "line 1"},
                                      {45, 64, "line 2"},
                                      {45, 112, "                              Page 1 of 1"}}));
    DeleteWorkingFile(*Listing);
    EXPECT_FALSE(BuildPrintedPage(*Listing, 1, 8, "b.dll", Page));
}

TEST(PrintRange, TheDialogOpensOnTheVisiblePagesAndPrintsOnlyPagesThatExist) {
    ViewState v;
    v.LinesPerPage = 60; // 56 lines a page
    v.LinesPerScreen = 30;
    const std::pair<std::uint32_t, PageRange> starts[] = {
        {0, {1, 1}}, {27, {1, 1}}, {28, {1, 2}}, {56, {2, 2}}, {990, {18, 18}}, // 990 straddles into a 19th
    };
    for (const auto& [top, range] : starts) {
        v.TopLine = top;
        const PrintDialogData d = PrintDialogStart(v, 1000);
        EXPECT_EQ(d.FromPage, range.First) << top;
        EXPECT_EQ(d.ToPage, range.Last) << top;
        EXPECT_EQ(d.MinPage, 1u);
        EXPECT_EQ(d.MaxPage, 18u);
        EXPECT_FALSE(d.AllPages);
    }
    PrintDialogData chosen;
    chosen.FromPage = 17;
    chosen.ToPage = 20;
    PageRange r = ChosenPages(chosen, 18);
    EXPECT_EQ(r.First, 17u);
    EXPECT_EQ(r.Last, 18u);
    // FromPage and ToPage still hold 17 and 20 here, so the result shows that AllPages overrides
    // them.
    chosen.AllPages = true;
    r = ChosenPages(chosen, 18);
    EXPECT_EQ(r.First, 1u);
    EXPECT_EQ(r.Last, 18u);
}

} // namespace
} // namespace zorbix
