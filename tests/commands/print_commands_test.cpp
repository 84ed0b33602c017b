// Print, Print Setup and Print Preview through the scripted host and printer: the dialog's range,
// the pages that go out, copies, cancel and every failure, and the page division measured again.
#include "commands/print_commands.h"

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "output/page_measure.h"
#include "support/listing_lines.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/pages.h"

namespace zorbix {
namespace {

using test::ScriptedHost;

// A page 976 screen pixels high with 16-pixel rows: 60 rows, 56 listing lines a page, so the
// 1,000 lines of the listing fill 18 pages.
constexpr PageGeometry SixtyRowPage{600, 600, 4800, 6100, PageOrientation::Portrait};

class PrintCommands : public testing::Test {
  protected:
    // The test printer's page must be set before MeasurePages, which works out the rows from it:
    // 6100 / 600 inches at 96 screen pixels an inch is 976, and 976 / 16 - 1 is 60. The two
    // assertions end a test here if the numbers that the tests below are built on no longer hold.
    void SetUp() override {
        test::ShowNumberedListing(*State, Host, 1000, Dir.Path().string());
        State->View.LinesPerScreen = 30;
        Host.Printed.Page = SixtyRowPage;
        MeasurePages(*State, Host);
        ASSERT_EQ(State->View.LinesPerPage, 60u);
        ASSERT_EQ(PagesFor(State->Listing.LineCount, State->View.LinesPerPage), 18u);
    }
    void TearDown() override { DeleteWorkingFile(State->Listing); }

    // Queues the answer to the next print dialog, so it has to come before the command that shows
    // it. With no answer queued, the dialog counts as cancelled.
    void Choose(std::uint32_t from, std::uint32_t to, bool all = false) {
        PrintDialogData d;
        d.FromPage = from;
        d.ToPage = to;
        d.AllPages = all;
        Host.PrintChoices.push_back(d);
    }
    // The footer of each page printed.
    std::vector<std::string> Footers() const {
        std::vector<std::string> out;
        // The footer is the last text drawn on a page, and its wording starts at column 30. A page
        // with nothing on it gives an empty string, so each index in the result still matches the
        // page's index.
        for (const auto& page : Host.Printed.Pages)
            out.push_back(page.empty() ? "" : page.back().Text.substr(30));
        return out;
    }

    test::TempDir Dir;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    ScriptedHost Host;
    // This is built from State and Host, so it has to be declared after both of them.
    CommandContext c{*State, Host};
};

TEST_F(PrintCommands, TheDialogOffersTheVisiblePagesAndOnlyExistingPagesPrint) {
    State->View.TopLine = 28 + 56 * 2; // straddles pages 3 and 4
    // Pages 19 and 20 are past the end, so of the four asked for only 17 and 18 go out.
    Choose(17, 20);
    EXPECT_TRUE(RunCommand(c, CommandId::Print));
    ASSERT_EQ(Host.PrintDialogsShown.size(), 1u);
    const PrintDialogData& shown = Host.PrintDialogsShown[0];
    EXPECT_EQ(shown.FromPage, 3u);
    EXPECT_EQ(shown.ToPage, 4u);
    EXPECT_EQ(shown.MinPage, 1u);
    EXPECT_EQ(shown.MaxPage, 18u);
    EXPECT_FALSE(shown.AllPages);
    EXPECT_EQ(shown.DocumentTitle, "a.exe");

    EXPECT_EQ(Host.Printed.Title, "a.exe");
    EXPECT_EQ(Footers(), (std::vector<std::string>{"Page 17 of 18", "Page 18 of 18"}));
    const auto& last = Host.Printed.Pages[1];
    EXPECT_EQ(last[1].Text, "line 952");
    EXPECT_EQ(last[48].Text, "line 999"); // then the footer: the empty rows draw nothing
    EXPECT_EQ(last.back().Y, 59 * 16);
    EXPECT_TRUE(Host.Printed.Finished);
    EXPECT_FALSE(Host.Printed.Aborted);
    EXPECT_TRUE(Host.Messages.empty());
    EXPECT_EQ(Host.Repaints, 1);
}

TEST_F(PrintCommands, AllPagesAndCopiesThePrinterCannotMake) {
    Host.Printed.Copies = 2;
    // With all pages chosen, the range 1 to 1 has no effect. The copies go out one whole set after
    // the other, 2 * 18 = 36 pages, so index 18 is page 1 again and not a second print of page 18.
    Choose(1, 1, true);
    RunCommand(c, CommandId::Print);
    ASSERT_EQ(Host.Printed.Pages.size(), 36u);
    EXPECT_EQ(Footers()[0], "Page 1 of 18");
    EXPECT_EQ(Footers()[17], "Page 18 of 18");
    EXPECT_EQ(Footers()[18], "Page 1 of 18");
}

TEST_F(PrintCommands, CancelAndFailuresAreReportedAndTheJobIsAbandoned) {
    struct Case {
        const char* What;
        void (*Set)(test::ScriptedPrinter&);
        std::size_t PagesBegun;
        const char* Message;
    };
    // A page that fails to begin still counts as begun, so FailPage = 2 leaves two pages. A cancel
    // after the third of three pages is still reported as a cancel, and the job does not finish
    // although each page was begun.
    const Case cases[] = {
        {"cancelled after one page", [](test::ScriptedPrinter& p) { p.CancelAfter = 1; }, 1,
         "Print Error: Printing canceled"},
        {"cancelled after the last page", [](test::ScriptedPrinter& p) { p.CancelAfter = 3; }, 3,
         "Print Error: Printing canceled"},
        {"the job cannot start", [](test::ScriptedPrinter& p) { p.FailStart = true; }, 0,
         "Print Error: Error encountered during print"},
        {"a page cannot begin", [](test::ScriptedPrinter& p) { p.FailPage = 2; }, 2,
         "Print Error: Error encountered during print"},
        {"the job fails at its end", [](test::ScriptedPrinter& p) { p.FailFinish = true; }, 3,
         "Print Error: Error encountered during print"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        // The reset drops the last case's pages and switches, and the paper along with them. The
        // paper is therefore set again before Set turns on the one switch of this case.
        Host.Printed = {};
        Host.Printed.Page = SixtyRowPage;
        Host.Messages.clear();
        k.Set(Host.Printed);
        Choose(1, 3);
        RunCommand(c, CommandId::Print);
        EXPECT_EQ(Host.Printed.Pages.size(), k.PagesBegun);
        EXPECT_EQ(Host.MessageLines(), std::vector<std::string>{k.Message});
        EXPECT_FALSE(Host.Printed.Finished);
    }
    // Having no printer at all is reported in the same words as a job that fails.
    Host.HasPrinter = false;
    Host.Messages.clear();
    Choose(1, 3);
    RunCommand(c, CommandId::Print);
    EXPECT_EQ(Host.MessageLines(), std::vector<std::string>{"Print Error: Error encountered during print"});
}

TEST_F(PrintCommands, AnotherPaperInTheDialogKeepsThePageDivisionUntilTheJobIsDone) {
    Host.Printed.Page.Height = 3000; // 5 inches: 29 rows
    Choose(2, 2);
    RunCommand(c, CommandId::Print);
    ASSERT_EQ(Host.Printed.Pages.size(), 1u);
    EXPECT_EQ(Host.Printed.Pages[0].back().Text.substr(30), "Page 2 of 18");
    EXPECT_EQ(Host.Printed.Pages[0][1].Text, "line 56");
    EXPECT_EQ(Host.Printed.LogicalHeight, 60 * 16); // the 60 rows shrunk onto the shorter page
    EXPECT_EQ(State->View.LinesPerPage, 29u);       // and measured again afterwards
    EXPECT_EQ(PagesFor(State->Listing.LineCount, State->View.LinesPerPage), 40u);
}

TEST_F(PrintCommands, CancelInTheDialogPrintsNothingAndWithoutAListingThePrintCommandsBeep) {
    // No answer is queued, so the dialog is cancelled. The window is repainted all the same.
    RunCommand(c, CommandId::Print);
    EXPECT_TRUE(Host.Printed.Pages.empty());
    EXPECT_FALSE(Host.Printed.Started);
    EXPECT_EQ(Host.Repaints, 1);

    State->View.ListingShown = false;
    // Both commands count as handled and return true, but each beeps and stops before it shows
    // anything. The one dialog counted below is the cancelled one from above.
    EXPECT_TRUE(RunCommand(c, CommandId::Print));
    EXPECT_TRUE(RunCommand(c, CommandId::PrintPreview));
    EXPECT_EQ(Host.Beeps, 2);
    EXPECT_EQ(Host.PrintDialogsShown.size(), 1u);
    EXPECT_EQ(Host.Previews, 0);
}

TEST_F(PrintCommands, PrintSetupMeasuresThePageDivisionAgain) {
    // The paper is swapped while the setup dialog is open, so rows measured before the dialog
    // would be out of date. The new 50 rows leave 46 listing lines a page, and 1000 / 46 rounds up
    // to 22 pages.
    Host.OnPrintSetup = [&] { Host.Printed.Page = {600, 600, 6600, 5100, PageOrientation::Landscape}; };
    RunCommand(c, CommandId::PrintSetup);
    EXPECT_EQ(Host.PrintSetups, 1);
    EXPECT_EQ(State->View.LinesPerPage, 50u); // 816 / 16 - 1
    EXPECT_EQ(PagesFor(State->Listing.LineCount, State->View.LinesPerPage), 22u);
    EXPECT_EQ(Host.Repaints, 1);
}

TEST_F(PrintCommands, ThePreviewDrawsPagesAsPrintedAndPrintsFromItsOwnButton) {
    State->View.TopLine = 56 * 4;
    std::vector<test::DrawnText> previewed;
    Host.OnPreview = [&](PreviewSource& source) {
        EXPECT_EQ(source.PageCount(), 18u);
        EXPECT_EQ(source.FirstPage(), 5u);
        // The preview draws on a printer of its own. Host.Printed then holds only what the Print
        // button sends, and the two drawings of page 18 can be compared text by text.
        test::ScriptedPrinter page;
        page.Page = SixtyRowPage;
        test::ScriptedJob device(page);
        source.DrawPage(device, 18);
        previewed = page.Pages.at(0);
        // The preview's Print asks through the print dialog too, so its answer must be queued
        // before the call.
        Choose(18, 18);
        source.Print();
    };
    RunCommand(c, CommandId::PrintPreview);
    EXPECT_EQ(Host.Previews, 1);
    ASSERT_EQ(Host.Printed.Pages.size(), 1u);
    EXPECT_EQ(previewed, Host.Printed.Pages[0]);
    EXPECT_EQ(Host.Repaints, 2); // after the print inside, and after Done
}

} // namespace
} // namespace zorbix
