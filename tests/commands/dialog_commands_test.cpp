// Show Dialog through the scripted host: the dialogs offered, the font measured, the drawing shown,
// and its double-clicks finding the code's references of a control or of the dialog.
#include "commands/dialog_commands.h"

#include <gtest/gtest.h>

#include "analysis/resource_test_support.h"
#include "commands/command_table.h"
#include "commands/search_commands.h"
#include "listing/resource_refs.h"
#include "support/listing_builder.h"
#include "view/dialog_layout.h"

namespace zorbix {
namespace {

// The test program's resources over a listing that refers to a control and to the settings dialog.
class ShowDialog : public testing::Test, protected test::ListingBuilder {
  protected:
    // The closer is registered first because CloseModelessWindows needs it to reach the drawing,
    // and the first test counts that close. The resources go into the state before the listing is
    // shown, so the command has dialogs to offer.
    void SetUp() override {
        AddDialogWindowCloser(c);
        const test::LoadedResources r = test::LoadResources(test::ResourceProgram(false));
        ASSERT_TRUE(r.Loaded);
        s.Resources = r.Set;
        for (int i = 0; i < 4; ++i)
            Add(":00401000 90                      nop");
        // The labels come from ResourceRefLabel, so the listing holds the same wording the tests
        // expect back, such as "* Possible Control 1013". The dialog's reference stands above the
        // control's, and the double-click test depends on that order.
        Annotation(ResourceRefLabel(ResourceUse::Dialog, 101) + " ->\"Settings\"");
        Annotation(ResourceRefLabel(ResourceUse::Control, 1013) + " ->\"Notes\"");
        for (int i = 0; i < 30; ++i)
            Add(":00401010 90                      nop");
        Show();
    }
    // Adds three lines: a blank one, the reference text and a bar. A search has to land on the
    // middle one.
    void Annotation(const std::string& text) {
        Add("");
        Add(text);
        Add("                                  |");
    }
    // The index of control id in the drawing shown last.
    std::size_t IndexOf(std::uint32_t id) const {
        // back() needs a drawing, so ShowDialog must have run with a choice before this. A missing
        // id records a failure and returns the control count, an index past the end, so the test
        // goes on without a wrong match.
        const auto& controls = host.DrawingsShown.back().Controls;
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].Id == id) return i;
        ADD_FAILURE() << "no control " << id;
        return controls.size();
    }
    // SearchLine stands one past the line found, so the hit is at SearchLine - 1. This is
    // meaningful after a search that found something.
    std::string Found() { return Text(s.Navigation.SearchLine - 1); }
    CommandContext c{s, host};
};

TEST_F(ShowDialog, DrawsTheChosenDialogWithTheBaseUnitsOfItsFont) {
    EXPECT_TRUE(CommandEnabled(s, CommandId::ShowDialog));
    RunCommand(c, CommandId::ShowDialog); // cancelled
    ASSERT_EQ(host.DialogChoicesShown.size(), 1u);
    EXPECT_EQ(host.DialogChoicesShown[0], DialogChoices(s.Resources));
    EXPECT_TRUE(host.DrawingsShown.empty());
    EXPECT_FALSE(s.Navigation.ShownDialog);

    // The choice is an index from 0 into the dialogs offered: 1 is the settings dialog, 0 the
    // About dialog.
    host.DialogChoice = 1;
    host.FontUnits = {7, 16};
    RunCommand(c, CommandId::ShowDialog);
    // Two runs but one font: the cancelled run measured nothing.
    ASSERT_EQ(host.FontsMeasured.size(), 1u);
    EXPECT_EQ(host.FontsMeasured[0].Name, u"Segoe UI");
    EXPECT_EQ(host.FontsMeasured[0].PointSize, 9);
    ASSERT_EQ(host.DrawingsShown.size(), 1u);
    const DialogDrawing& shown = host.DrawingsShown[0];
    EXPECT_EQ(shown.Caption, u"Settings \u2039zorbix\u203A");
    EXPECT_EQ(shown.Width, 420);  // 240 units * 7 / 4
    EXPECT_EQ(shown.Height, 240); // 120 units * 16 / 8
    EXPECT_EQ(shown.Controls.size(), LayOutDialog(s.Resources, 1, host.FontUnits).Controls.size());
    EXPECT_EQ(host.DrawingCloses, 0);

    host.DialogChoice = 0; // another one replaces it
    RunCommand(c, CommandId::ShowDialog);
    EXPECT_EQ(host.DrawingCloses, 1);
    EXPECT_EQ(host.DrawingsShown.back().Caption, u"About the resource test program");
    CloseModelessWindows(c); // a load
    EXPECT_EQ(host.DrawingCloses, 2);
    EXPECT_FALSE(s.Navigation.ShownDialog);
}

TEST_F(ShowDialog, DoubleClicksFindTheControlsAndTheDialogsReferences) {
    host.DialogChoice = 1;
    RunCommand(c, CommandId::ShowDialog);
    // The double-click leaves a search pending and RunIdleWork carries it out, so the result can
    // be read after the idle pass, not before.
    DrawnDialogDoubleClicked(c, IndexOf(1013));
    RunIdleWork(c);
    EXPECT_EQ(Found(), "* Possible Control 1013 ->\"Notes\"");
    EXPECT_EQ(s.View.TopLine, s.Navigation.SearchLine - 1);

    DrawnDialogDoubleClicked(c, std::nullopt); // beside every control
    RunIdleWork(c);
    // This line lies above the control's reference found just before, so the search did not merely
    // continue downwards from the last hit.
    EXPECT_EQ(Found(), "* Possible Dialog Resource 101 ->\"Settings\"");
    EXPECT_TRUE(host.Messages.empty());

    DrawnDialogDoubleClicked(c, IndexOf(1012)); // no reference in the code
    RunIdleWork(c);
    EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Resource Search Message: Resource Reference Not Found."});

    DrawnDialogDoubleClicked(c, IndexOf(0xFFFFFFFF)); // the label without an id
    DrawnDialogDoubleClicked(c, 99);
    // No idle pass comes between, so the flag shows what the two double-clicks themselves did.
    EXPECT_FALSE(s.Navigation.Lists.Resources.SearchPending);
    DrawnDialogClosed(c);
    // IndexOf still works here because the host keeps the drawings it was shown. The index is
    // valid, so it is the closed window that stops the search.
    DrawnDialogDoubleClicked(c, IndexOf(1013));
    EXPECT_FALSE(s.Navigation.Lists.Resources.SearchPending) << "a closed window searches nothing";
}

TEST_F(ShowDialog, IsEnabledOnlyWithDialogsAndAShownListing) {
    s.View.ListingShown = false;
    EXPECT_FALSE(CommandEnabled(s, CommandId::ShowDialog));
    s.View.ListingShown = true;
    // Emptying just the dialogs separates the two conditions: ShowDialog needs a dialog, while
    // Resources can still list the other kinds.
    s.Resources.Dialogs.clear();
    EXPECT_FALSE(CommandEnabled(s, CommandId::ShowDialog));
    EXPECT_TRUE(CommandEnabled(s, CommandId::Resources)) << "its strings and menus are still listed";
}

} // namespace
} // namespace zorbix
