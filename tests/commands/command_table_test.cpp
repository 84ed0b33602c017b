// The command table against the menu, hint and accelerator tables of the program window, and the
// dispatch rules: a command without a handler or whose enabler says no does nothing.
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "commands/command_layout.h"
#include "support/scripted_host.h"

namespace zorbix {
namespace {

// The fields are std::string so that EXPECT_EQ compares characters even where the table holds char
// pointers, whose addresses would differ for equal text. An empty MenuText marks a command that
// stands in no menu, such as 120. An empty Key means no key in the table, even where the menu text
// shows one, as Exit does with Alt+F4.
struct Row {
    int Id;
    std::string MenuText, Hint, Key;
};

// Typed from the program's menu, string and accelerator resources.
const std::vector<Row> Expected = {
    {24332, "&Open File to Disassemble..", "Opens the File to Disassemble", ""},
    {24333, "&Save Disassembly to Text File", "Saves Disassembler Text Listing to an ASCII File", ""},
    {24310, "E&xit\tAlt+F4", "Quits Program", ""},
    {24351, "&Find Text", "Finds and Marks the Specified Text", ""},
    {24353, "Find &Next\bF3", "Repeat the Last Find Operation", "F3"},
    {120, "", "Finds the Next Match", ""},
    {24354, "Goto &Code Start\bF7", "Sets Listing to the Start of the Code Listing", "F7"},
    {24355, "Goto &Program Entry Point\bF8", "Sets Listing to the Program Entry Point Code", "F8"},
    {24356, "Goto Pa&ge\bF9", "Sets Disassembler Text to Top of Specified Page", "F9"},
    {24371, "Goto Code &Location\bF10", "Sets Disassembler Text to Specified Code Offset", "F10"},
    {24357, "&Imports", "List and Search for Imported Modules and Functions", ""},
    {24358, "&Exports", "Lists and Search for Exported Functions", ""},
    {24359, "&String Data References", "List and Search for String Data References in Disassembly", ""},
    {24390, "Reso&urces", "List and Search for Strings, Dialogs, Controls and Menus Used in the Code", ""},
    {24391, "Show &Dialog...", "Draws a Dialog of the Program as the Program Would Show It", ""},
    {24360, "Execute &Jump", "Executes generic jump displayed at top of screen. ** HotKey = Right Arrow", "Right"},
    {24370, "Return From Last Jmp", "Returns from last executed jump. ** HotKey = Left Arrow", "Left"},
    {24361, "Execute &Call", "Executes call instruction displayed at top of screen.", ""},
    {24362, "&Return From Calls (Stacked)", "Returns to most recently executed call.", ""},
    {24364, "&Hex Display of Data Object/Segments", "Hex Display of Data Object/Segments.", ""},
    {24363, "&Hex Display of Code Data", "Hex Listing of Code if Code Location is on top line.", ""},
    {24340, "Print Pre&view", "Displays Preview of Printout", ""},
    {24337, "&Print...", "Prints All or Selected Pages of Disassebler Listing", ""},
    {24338, "P&rint Setup...", "Setups Printer Characteristics", ""},
    {24380, "&Select Font", "", ""},
    {24381, "&Save Default Font", "", ""},
    {2001, "&Contents", "Help Table of Contents", ""},
    {2002, "", "Help on Using Online Help", ""},
    {2010, "Context &Help", "Context Help for Toolbar/Menu: Cancel-> ESC or Right Click", ""},
    {2009, "&About...", "About the Orlenix Application", ""},
    {25332, "Open &Project File...", "", ""},
};

// Rows are matched by index, so a command added, removed or moved in the table needs the same
// change at the same place in Expected.
TEST(CommandTable, MatchesTheMenuHintAndAcceleratorTablesRowForRow) {
    const auto table = CommandTable();
    // Must be an ASSERT: the loop below runs to the table's size and would index past the end of
    // Expected if the table were longer.
    ASSERT_EQ(table.size(), Expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Names the command id in a failure, since the row index alone says little.
        SCOPED_TRACE(Expected[i].Id);
        EXPECT_EQ(static_cast<int>(table[i].Id), Expected[i].Id);
        EXPECT_EQ(table[i].MenuText, Expected[i].MenuText);
        EXPECT_EQ(table[i].Hint, Expected[i].Hint);
        EXPECT_EQ(table[i].Key, Expected[i].Key);
    }
    // The hint of the last menu belongs to no row of Expected, so it is checked here, by content
    // because it is a char pointer.
    EXPECT_STREQ(MenuBarLayout().back().Hint, "Access Online Help"); // the Help menu's, id 2000
}

TEST(CommandTable, MenusHoldEveryMenuTextOnceAndTheToolbarItsTwentyOneButtons) {
    // A multiset keeps duplicates: a command put in two menus counts 2 and fails, where a set
    // would hide it.
    std::multiset<CommandId> inMenus;
    for (const MenuLayout& m : MenuBarLayout())
        for (CommandId id : m.Items)
            if (id != Separator) inMenus.insert(id);
    // The test on the first character picks the count: 24353 has a text and must appear once, 120
    // and 2002 have none and must appear in no menu.
    for (const Command& c : CommandTable())
        EXPECT_EQ(inMenus.count(c.Id), *c.MenuText ? 1u : 0u) << int(c.Id);

    std::vector<int> toolbar;
    for (CommandId id : ToolbarLayout())
        toolbar.push_back(static_cast<int>(id));
    // The order and the zeros count too: 31 entries less ten zeros are the 21 buttons. Find next
    // stands here as 120, not as the menu's 24353.
    const std::vector<int> expected = {24332, 24333, 0,     24351, 120,   0,     24354, 24355, 24356, 24371, 0,
                                       24360, 24370, 0,     24361, 24362, 0,     24357, 24358, 0,     24359, 24390,
                                       24364, 0,     24363, 0,     24337, 24340, 0,     0,     2010};
    EXPECT_EQ(toolbar, expected);
}

// Gives the whole set, so a comparison fails on a command wrongly enabled as well as on one
// missing.
std::set<CommandId> EnabledSet(const DisassemblyState& s) {
    std::set<CommandId> out;
    for (const Command& c : CommandTable())
        if (CommandEnabled(s, c.Id)) out.insert(c.Id);
    return out;
}

// One state is built up step by step, and each expected set starts from the one before, so the
// steps depend on their order.
TEST(CommandTable, OnlyBuiltCommandsAreEnabledAndOthersDoNothing) {
    auto s = std::make_unique<DisassemblyState>();
    using enum CommandId;
    // Printing to a PDF file is always there: the print commands need no listing; nor does help.
    const std::set<CommandId> atStart = {Open,         OpenProject,  Exit,       Print,       PrintSetup,
                                         PrintPreview, HelpContents, HelpOnHelp, ContextHelp, About};
    EXPECT_EQ(EnabledSet(*s), atStart);
    s->View.ListingShown = true;
    s->Listing.ListingUnsaved = true;
    std::set<CommandId> shown = atStart;
    // No working file: nothing to save, and only the gotos that ask for a place are on.
    shown.insert({SelectFont, SaveDefaultFont, GotoPage, GotoCodeLocation, HexData});
    EXPECT_EQ(EnabledSet(*s), shown);
    // Only this text changes, so the one command added to the set must come from it; a ret at the
    // top turns on neither the jump nor the call command.
    s->View.TopLineText = ":00401000 C3 ret"; // a code line at the top
    shown.insert(HexCode);
    EXPECT_EQ(EnabledSet(*s), shown);

    test::ScriptedHost host;
    CommandContext c{*s, host};
    int closes = 0;
    // Stands in for the window: Exit is seen to run by this count.
    c.CloseMainWindow = [&] { ++closes; };
    for (const Command& command : CommandTable()) // every command is built now
        EXPECT_TRUE(command.Handler && command.Enabler) << int(command.Id);
    // The loop above has shown that FindText has a handler, so the refusal cannot come from a
    // missing one.
    EXPECT_FALSE(RunCommand(c, CommandId::FindText)); // its enabler says no
    // An id that is in no row of the table is refused as well.
    EXPECT_FALSE(RunCommand(c, static_cast<CommandId>(1234)));
    // Exit is in the enabled set, so Busy alone can cause this refusal; the same call succeeds
    // once the flag is cleared.
    c.Busy = true;
    EXPECT_FALSE(RunCommand(c, CommandId::Exit));
    c.Busy = false;
    EXPECT_TRUE(RunCommand(c, CommandId::Exit));
    // Counted after both calls: 1 shows that the refused Exit never reached the callback.
    EXPECT_EQ(closes, 1);
    // A flag left set after a command would refuse every later one, as it did Exit above.
    EXPECT_FALSE(c.Busy);
}

} // namespace
} // namespace zorbix
