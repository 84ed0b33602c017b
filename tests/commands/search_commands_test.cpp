// Find, Find Next and the three lists through the scripted host: the dialog's captions, the
// messages and beeps, where each search starts, the deferred searches of the toolbar and the
// lists, the walk through every reference, and a load closing the windows.
#include "commands/search_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/command_table.h"
#include "support/listing_builder.h"
#include "view/listing_attach.h"
#include "view/navigation.h"

namespace zorbix {
namespace {

using test::ListingBuilder;

// Common base of the fixtures below. The builder supplies the state s and the scripted host, and
// the tests send commands through c and then read the results from those two.
class SearchCommands : public testing::Test, protected ListingBuilder {
  protected:
    // CloseModelessWindows can reach the dialog and the lists only through the closers added here,
    // so the tests of a load depend on this call.
    SearchCommands() { AddSearchWindowClosers(c); }
    bool Run(CommandId id) { return RunCommand(c, id); }
    // Stands for a search pressed in the open dialog: the last argument is false here, and true
    // when the dialog is being closed. The parameter order is not that of FindDialogData, which
    // takes the case flag before the direction.
    void Find(const std::string& text, bool down = true, bool matchCase = false) {
        FindDialogMessage(c, FindDialogData{text, matchCase, down}, false);
    }
    // The base class is built before this member, so s and host exist by now, and the constructor
    // body above already gets a complete context.
    CommandContext c{s, host};
};

// A listing of 100 lines, "target" on some of them.
class FindText : public SearchCommands {
  protected:
    void SetUp() override {
        for (int i = 0; i < 100; ++i) {
            const bool target = i == 10 || i == 40 || i == 95 || i == 97;
            Add("line " + std::to_string(i) + (target ? " TARGET here" : i == 41 ? " target" : ""));
        }
        Show();
    }
};

TEST_F(FindText, TheDialogOpensOnceSearchingDownAndKeepsMatchCase) {
    // Nothing has been searched yet, so there is nothing to repeat.
    EXPECT_FALSE(CommandEnabled(s, CommandId::FindNext));
    // The stored direction is up. Opening the dialog keeps the text and the case flag but must
    // turn the direction back to down.
    s.Navigation.Find.FindData = {"old", true, false};
    EXPECT_TRUE(Run(CommandId::FindText));
    ASSERT_EQ(host.FindDialogsShown.size(), 1u);
    EXPECT_EQ(host.FindDialogsShown[0].Text, "old");
    EXPECT_TRUE(host.FindDialogsShown[0].MatchCase);
    EXPECT_TRUE(host.FindDialogsShown[0].Down);
    // The dialog is already open, so the command must not show a second one.
    Run(CommandId::FindText);
    EXPECT_EQ(host.FindDialogsShown.size(), 1u);

    Find("target");
    EXPECT_EQ(host.FindCaptions, (std::vector<std::string>{"Searching...", "Text Found on Line: 10"}));
    EXPECT_EQ(host.StatusTexts.back(), "Text Search in Progress -- Please Wait.");
    EXPECT_EQ(s.View.TopLine, 10u);
    EXPECT_EQ(s.View.TopLineText, "line 10 TARGET here");
    EXPECT_TRUE(Found(10));
    EXPECT_EQ(Span(10), 0x0D08);
    EXPECT_TRUE(CommandEnabled(s, CommandId::FindNext));
    // Each wait cursor that was put up has been taken down again.
    EXPECT_EQ(host.WaitDepth(), 0);

    Find("TARGET", true, true); // match case skips line 41
    EXPECT_EQ(s.View.TopLine, 40u);
    Find("TARGET", true, true);
    EXPECT_EQ(s.View.TopLine, 77u) << "line 95 on the last but one row";
    // The caption names the top line of the view, 77, and not the line of the hit, 95.
    EXPECT_EQ(host.FindCaptions.back(), "Text Found on Line: 77");

    // Emptied so that the comparison below sees the captions of the failed search alone.
    host.FindCaptions.clear();
    Find("absent");
    // A miss beeps three times. While the dialog is open its caption carries the message, so no
    // message box appears.
    EXPECT_EQ(host.Beeps, 3);
    EXPECT_EQ(host.FindCaptions, (std::vector<std::string>{"Searching...", " Text {absent} Not Found"}));
    EXPECT_TRUE(host.Messages.empty());
    EXPECT_EQ(s.View.TopLine, 77u);
    EXPECT_EQ(s.Navigation.SearchLine, 77u);

    // Closed: Find Next says so in a message box.
    FindDialogMessage(c, FindDialogData{"absent", false, true}, true);
    EXPECT_FALSE(s.Navigation.Find.FindDialogOpen);
    EXPECT_TRUE(Run(CommandId::FindNext));
    EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Find Next Message:  Text {absent} Not Found"});
    // Three more beeps on top of the first three. The captions stay at two because the dialog is
    // no longer there to show one.
    EXPECT_EQ(host.Beeps, 6);
    EXPECT_EQ(host.FindCaptions.size(), 2u);
}

TEST_F(FindText, AnEmptyTextSearchesNothing) {
    Run(CommandId::FindText);
    Find("");
    // The status text is set at the start of a search, so an empty list shows that none began.
    EXPECT_TRUE(host.StatusTexts.empty());
    EXPECT_FALSE(s.Navigation.Find.SearchDone);
    EXPECT_FALSE(CommandEnabled(s, CommandId::FindNext));
    // Even with a finished search on record, the empty text alone must keep the menu command and
    // the toolbar button disabled.
    s.Navigation.Find.SearchDone = true;
    EXPECT_FALSE(CommandEnabled(s, CommandId::FindNext));
    EXPECT_FALSE(CommandEnabled(s, CommandId::FindNextButton));
}

TEST_F(FindText, SearchesStartNextToTheTopLine) {
    // Every line holds the text: the line found is the first one looked at.
    s.View.LinesPerScreen = 1;
    // Top is the top line before the search and First the number of the line that must be looked
    // at first.
    struct Case {
        std::uint32_t Top;
        bool Down;
        std::uint32_t First;
    };
    const Case cases[] = {{0, true, 1},  {1, true, 2},  {50, true, 51}, {99, true, 99},
                          {0, false, 0}, {1, false, 1}, {50, false, 49}};
    Run(CommandId::FindText);
    for (const Case& k : cases) {
        s.View.TopLine = k.Top;
        // A hit that is still on the screen would be the starting point in place of the top line,
        // and the cases would then depend on each other.
        s.Navigation.SearchLine = 0; // no earlier hit shown
        Find("line", k.Down);
        EXPECT_EQ(s.Navigation.SearchLine, k.First + 1) << k.Top << (k.Down ? " down" : " up");
    }
}

TEST_F(FindText, FindNextMovesOnFromTheLastHitAndStopsAtEitherEnd) {
    Run(CommandId::FindText);
    s.View.TopLine = 90;
    Find("target", false); // up from the last screen
    EXPECT_EQ(s.View.TopLine, 41u);
    Find("target", true);
    EXPECT_EQ(s.Navigation.SearchLine, 96u);
    EXPECT_EQ(s.View.TopLine, 77u);
    Run(CommandId::FindNext); // from line 95, not from the top line again
    EXPECT_EQ(s.Navigation.SearchLine, 98u);
    EXPECT_EQ(s.View.TopLine, 79u);
    // Find Next takes its direction from the stored data, so changing it here turns the walk round
    // without a dialog message.
    s.Navigation.Find.FindData.Down = false;
    Run(CommandId::FindNext);
    EXPECT_EQ(s.Navigation.SearchLine, 96u) << "up from line 97";
    Run(CommandId::FindNext);
    EXPECT_EQ(s.Navigation.SearchLine, 42u);
    s.View.TopLine = 12;
    Run(CommandId::FindNext);
    EXPECT_EQ(s.View.TopLine, 10u);
    Run(CommandId::FindNext); // nothing above line 10
    EXPECT_EQ(s.View.TopLine, 10u);
    EXPECT_EQ(host.FindCaptions.back(), " Text {target} Not Found");
    EXPECT_EQ(host.Beeps, 3);
}

TEST_F(FindText, TheToolbarButtonSearchesOnTheIdlePassOnce) {
    Run(CommandId::FindText);
    Find("target");
    // The command only leaves a request behind and moves the pointer. The search itself waits for
    // RunIdleWork.
    EXPECT_TRUE(Run(CommandId::FindNextButton));
    EXPECT_EQ(host.PointerMoves, 26);
    EXPECT_EQ(s.View.TopLine, 10u) << "not yet";
    RunIdleWork(c);
    EXPECT_EQ(s.View.TopLine, 40u);
    RunIdleWork(c);
    EXPECT_EQ(s.View.TopLine, 40u);
    EXPECT_FALSE(s.Navigation.Find.FindNextRequested);
}

TEST_F(FindText, ALoadClosesTheDialogAndForgetsTheSearch) {
    Run(CommandId::FindText);
    Find("target");
    // Runs the closers added by the fixture: the window goes away in the host and the open flag in
    // the state is cleared.
    CloseModelessWindows(c);
    EXPECT_FALSE(host.FindDialogUp);
    EXPECT_FALSE(s.Navigation.Find.FindDialogOpen);
    ResetViewForLoad(s.View);
    // The text is still there, but the search made before the load no longer counts, and the
    // command needs both.
    EXPECT_FALSE(CommandEnabled(s, CommandId::FindNext));
    EXPECT_EQ(s.Navigation.Find.FindData.Text, "target") << "the text stays for the next open";
}

// A listing with import references, export lines and string references, and the tables the
// lists are made from.
class Lists : public SearchCommands {
  protected:
    // Fills the tables the lists are made from and then a listing that refers to some of their
    // entries. The two must agree in names, addresses and ordinals, or a double click finds
    // nothing.
    void SetUp() override {
        s.Image.ImageBase = 0x400000;
        s.Image.ImportModuleCount = 2;
        s.Image.ImportTable[0].Name = "msvcrt.dll";
        // "printf" is also the tail of "sprintf", so a plain text search would stop at the wrong
        // references. "Abort" and "atoi" have none in the listing.
        for (const char* name : {"printf", "sprintf", "Abort", "atoi"})
            s.Image.ImportTable[0].Functions.push_back({.Name = name});
        s.Image.ImportTable[0].FunctionCount = 4;
        s.Image.ImportTable[1].Name = "KERNEL";
        s.Image.ImportTable[1].Functions.push_back({.Name = "KERNEL.Ord{0006h}"});
        s.Image.ImportTable[1].FunctionCount = 1;
        // Alpha and Beta share one address, two exports share one name, and the address of Missing
        // has no line. Each of these breaks a lookup that goes by name or by address alone.
        const std::pair<const char*, std::uint32_t> exports[] = {{"Alpha", 0x401004},
                                                                 {"No Name Assigned", 0x401010},
                                                                 {"Beta", 0x401004},
                                                                 {"No Name Assigned", 0x401020},
                                                                 {"Missing", 0x409000}};
        for (const auto& [name, address] : exports) {
            s.Image.ExportNames.push_back(name);
            s.Image.ExportAddresses.push_back(address);
            // The count is read before it grows, so the ordinals run from 3 to 7 and match the Ord
            // texts of the export lines below.
            s.Image.ExportOrdinals.push_back(static_cast<std::uint16_t>(s.Image.ExportCount + 3));
            ++s.Image.ExportCount;
        }
        // "Hello" is stored three times, "abc" and "ABC" differ only in case, and the last text
        // contains the whole of the plain one, quotes included.
        for (const char* text : {"\"Hello\"", "\"abc\"", "\"Hello\"", "\"ABC\"", "\"Hello\"", "L\"Hello\""})
            AddString(text);

        // Holds an import name above the start of the code. The walk through the references must
        // never stop here.
        Add(" Addr:0000E46A hint(03C2) Name: printf");
        s.Listing.CodeListingLine = Add("+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
        Code(0x401000);
        Add("");
        // Two export lines stand above one address line, so the address leads to both and the name
        // has to decide.
        Add("Exported fn(): Alpha - Ord:0003h", ExportMark);
        Add("Exported fn(): Beta - Ord:0005h", ExportMark);
        Code(0x401004);
        Reference("printf");
        Code(0x401008);
        Reference("sprintf");
        Code(0x40100C);
        Add("Exported fn(): No Name Assigned - Ord:0004h", ExportMark);
        Code(0x401010);
        String("\"Hello\"");
        Code(0x401014);
        Reference("printf");
        // Two references without a blank line between them, for the walk that must stop at each.
        Add(":00401018 FFFF    dw OFFSET ADDR of KERNEL.Ord{0006h}", ImportRefMark);
        Add(":0040101A FFFF    dw SEG ADDR of KERNEL.Ord{0006h}", ImportRefMark);
        Add("");
        Add("Exported fn(): No Name Assigned - Ord:0006h", ExportMark);
        Code(0x401020);
        String("\"abc\"");
        Code(0x401024);
        Reference("printf");
        Code(0x401028);
        // The last of these addresses is 0x401030 + 4 * 39 = 0x4010CC, and the code after the wide
        // text goes on at 0x4010D0.
        for (int i = 0; i < 40; ++i)
            Code(0x401030 + 4 * i);
        String("L\"Hello\"");
        Code(0x4010D0);
        Show();
    }
    // Puts a text into the shared pool and its starting offset into the table, as the string list
    // expects to find them.
    void AddString(const char* text) {
        StringRefTable& t = s.Strings;
        // The first call allocates both buffers; later calls append to them.
        if (t.StringPool.empty()) {
            ASSERT_TRUE(t.StringPool.Reset(StringPoolSize));
            ASSERT_TRUE(t.StringOffsets.Reset(MaxStringRefs));
        }
        // The terminator is not copied. One byte more than the length is counted, and that byte
        // stays as Reset left it: the seven characters of "Hello" with its quotes take eight
        // bytes.
        std::memcpy(t.StringPool.begin() + t.StringPoolUsed, text, std::strlen(text));
        t.StringOffsets[t.StringRefCount] = t.StringPoolUsed;
        t.StringPoolUsed += static_cast<std::uint32_t>(std::strlen(text) + 1);
        ++t.StringRefCount;
    }
    void Code(std::uint32_t address) {
        char line[64];
        // The address stands at the start of the line, a colon and eight digits; the export lookup
        // marks that part.
        std::snprintf(line, sizeof line, ":%08X 90                      nop", address);
        Add(line);
    }
    void Reference(const char* name) {
        Add("");
        // The name begins at column 16, right after the fixed text. The spans the tests expect
        // depend on this.
        Add(std::string("* Reference To: ") + name + ", Ord:03C2h in msvcrt.dll", ImportRefMark);
        Add("                                  |", ImportRefMark);
    }
    void String(const char* text) {
        Add("");
        Add(std::string("* Possible StringData Ref from Data Obj ->") + text, StringRefMark);
        Add("                                  |", StringRefMark);
    }
    // Double-clicks the entry text of an open list and runs the idle pass; the line found.
    std::uint32_t Pick(ListWindow kind, const std::string& text, std::size_t nth = 0) {
        // The entries stand in the order of the window's rows, so an index into them is the row a
        // double click reports.
        const std::vector<ListEntry>& entries = s.Navigation.Lists.Of(kind).Entries;
        std::size_t row = 0;
        // seen grows only on entries with the right text, because the comparison comes first. With
        // nth 1 the first match is passed over and the second one ends the loop.
        for (std::size_t seen = 0; row < entries.size(); ++row)
            if (entries[row].Text == text && seen++ == nth) break;
        // ASSERT_LT cannot be used here, since it returns without a value and this method returns
        // a line number.
        EXPECT_LT(row, entries.size()) << text;
        // The double click only marks the search as pending; the idle pass carries it out.
        ListDoubleClicked(c, kind, row);
        RunIdleWork(c);
        // SearchLine is one more than the line found. The result means something only after a hit,
        // so the tests of a miss ignore it.
        return s.Navigation.SearchLine - 1;
    }
    // The windows are numbered in the order they were opened. A number that was never reached
    // makes at() throw, which fails the test.
    std::vector<std::string> Shown(std::size_t window) const { return host.ListWindowsShown.at(window).Entries; }
};

TEST_F(Lists, WindowsShowTheirEntriesInAlphabeticalOrderOnce) {
    EXPECT_TRUE(Run(CommandId::Imports));
    EXPECT_TRUE(Run(CommandId::Exports));
    EXPECT_TRUE(Run(CommandId::StringReferences));
    // The window is open already, so the count below stays at three.
    Run(CommandId::Imports);
    ASSERT_EQ(host.ListWindowsShown.size(), 3u);
    const ListWindowData& imports = host.ListWindowsShown[0];
    EXPECT_EQ(imports.Caption, "Orlenix Alphabetical List of Imported Functions");
    EXPECT_EQ(imports.HelpText, "To Search Disassembly for Function, Double Click on Text");
    // The order ignores case: by character codes "KERNEL" would come before "atoi".
    EXPECT_EQ(imports.Entries, (std::vector<std::string>{"Abort", "atoi", "KERNEL.Ord{0006h}", "printf", "sprintf"}));
    EXPECT_EQ(host.ListWindowsShown[1].Caption, "Orlenix Alphabetical List of Exported Functions");
    // Exports with the same name keep a row each, since each row leads to its own line.
    EXPECT_EQ(Shown(1), (std::vector<std::string>{"Alpha", "Beta", "Missing", "No Name Assigned", "No Name Assigned"}));
    EXPECT_EQ(host.ListWindowsShown[2].Caption, "Orlenix List of String Data Items");
    EXPECT_EQ(host.ListWindowsShown[2].HelpText, "To Search Disassembly for String Data, Double Click on Text");
    // Equal texts are merged, six entries into four rows. Texts that differ only in case stay
    // apart, with the capitals first although "abc" was added before "ABC".
    EXPECT_EQ(Shown(2), (std::vector<std::string>{"\"ABC\"", "\"abc\"", "\"Hello\"", "L\"Hello\""}));
}

TEST_F(Lists, ImportDoubleClicksWalkThroughEveryReferenceAndStartAgain) {
    Run(CommandId::Imports);
    std::vector<std::uint32_t> found;
    // There are three references to printf, so the fourth double click has to come round to the
    // first.
    for (int i = 0; i < 4; ++i)
        found.push_back(Pick(ListWindow::Imports, "printf"));
    ASSERT_EQ(found.size(), 4u);
    // Comparing the whole line rules out the sprintf reference and the header line, which contain
    // the name as well.
    for (std::uint32_t n : found)
        EXPECT_EQ(Text(n), "* Reference To: printf, Ord:03C2h in msvcrt.dll");
    EXPECT_LT(found[0], found[1]);
    EXPECT_LT(found[1], found[2]);
    EXPECT_EQ(found[3], found[0]) << "the walk starts again at the code";
    EXPECT_EQ(s.View.TopLine, found[0]);
    // The name fills columns 16 to 21, in hexadecimal 10 and 15.
    EXPECT_EQ(Span(found[0]), 0x1510);
    EXPECT_EQ(host.StatusTexts.back(), "Import reference search in Progress -- Please Wait.");
    EXPECT_TRUE(host.Messages.empty());
    // Two references on neighbouring lines are two stops.
    const std::uint32_t first = Pick(ListWindow::Imports, "KERNEL.Ord{0006h}");
    // The search goes on with the very next line after a hit; a larger step would miss the second
    // reference. The third double click starts again at the first.
    EXPECT_EQ(Pick(ListWindow::Imports, "KERNEL.Ord{0006h}"), first + 1);
    EXPECT_EQ(Pick(ListWindow::Imports, "KERNEL.Ord{0006h}"), first);

    // Kept because a miss must leave the view where it is.
    const std::uint32_t top = s.View.TopLine;
    Pick(ListWindow::Imports, "atoi");
    EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Import Search Message: Import Reference Not Found."});
    // The message box belongs to the list that was clicked, and a miss from a list beeps once, not
    // three times.
    EXPECT_EQ(host.MessageOwners, std::vector<ListWindow>{ListWindow::Imports});
    EXPECT_EQ(host.Beeps, 1);
    EXPECT_EQ(s.View.TopLine, top);
    EXPECT_EQ(host.WaitDepth(), 0);
}

TEST_F(Lists, ExportsReachTheirOwnLineEvenWithDuplicateNamesAndAliases) {
    Run(CommandId::Exports);
    // The line of Alpha comes first above the shared address, so a lookup by address alone would
    // stop there.
    EXPECT_EQ(Text(Pick(ListWindow::Exports, "Beta")), "Exported fn(): Beta - Ord:0005h");
    EXPECT_EQ(Text(Pick(ListWindow::Exports, "Alpha")), "Exported fn(): Alpha - Ord:0003h");
    // Both rows read the same, so the entry itself must lead to its export. The second row is
    // picked first to show that the order of picking does not matter.
    EXPECT_EQ(Text(Pick(ListWindow::Exports, "No Name Assigned", 1)), "Exported fn(): No Name Assigned - Ord:0006h");
    EXPECT_EQ(Text(Pick(ListWindow::Exports, "No Name Assigned", 0)), "Exported fn(): No Name Assigned - Ord:0004h");
    EXPECT_EQ(host.StatusTexts.back(), "Export reference search in Progress -- Please Wait.");
    // The lookup marks the address line of the export too.
    EXPECT_EQ(Span(s.Navigation.SearchLine), 0x0900);
    EXPECT_TRUE(host.Messages.empty());
    Pick(ListWindow::Exports, "Missing"); // its address has no line
    EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Export Search Message: Export Reference Not Found."});
}

TEST_F(Lists, StringReferencesWrapAroundAndKeepTheExportTitle) {
    Run(CommandId::StringReferences);
    const std::uint32_t first = Pick(ListWindow::Strings, "\"Hello\"");
    EXPECT_EQ(Text(first), "* Possible StringData Ref from Data Obj ->\"Hello\"");
    EXPECT_EQ(Pick(ListWindow::Strings, "\"Hello\""), first) << "one reference: found again from the start";
    EXPECT_EQ(host.StatusTexts.back(), "Data reference search in Progress -- Please Wait.");
    // The listing has only the text in small letters, and the search for string data ignores case.
    EXPECT_EQ(Text(Pick(ListWindow::Strings, "\"ABC\"")), "* Possible StringData Ref from Data Obj ->\"abc\"");
    Pick(ListWindow::Strings, "\"ABC\"");
    EXPECT_TRUE(host.Messages.empty());
    // Each text the list was made with has a hit in the listing, so a miss needs an entry added by
    // hand.
    s.Navigation.Lists.Strings.Entries.push_back({"\"nowhere\"", 0});
    Pick(ListWindow::Strings, "\"nowhere\"");
    EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Export Search Message: Data Reference Not Found."});
    EXPECT_EQ(host.MessageOwners, std::vector<ListWindow>{ListWindow::Strings});
}

TEST_F(Lists, AWideTextFindsItsOwnReferencesAndNotTheAsciiOnes) {
    Run(CommandId::StringReferences);
    const std::uint32_t wide = Pick(ListWindow::Strings, "L\"Hello\"");
    EXPECT_EQ(Text(wide), "* Possible StringData Ref from Data Obj ->L\"Hello\"");
    // The only wide reference is found again after the search wraps round.
    EXPECT_EQ(Pick(ListWindow::Strings, "L\"Hello\""), wide);
    const std::uint32_t ascii = Pick(ListWindow::Strings, "\"Hello\"");
    EXPECT_EQ(Text(ascii), "* Possible StringData Ref from Data Obj ->\"Hello\"");
    // Going down from the plain reference, the search meets the wide one, which contains the same
    // quoted text. It must pass over it and wrap round.
    EXPECT_EQ(Pick(ListWindow::Strings, "\"Hello\""), ascii) << "the wide reference is not the ASCII text's";
    EXPECT_TRUE(host.Messages.empty());
}

TEST_F(Lists, TwoListsPickedBeforeOneIdlePassEachKeepTheirOwnFilter) {
    Run(CommandId::Imports);
    Run(CommandId::StringReferences);
    // "printf" is in the header and in import references; "Hello" only in string references.
    const auto row = [&](ListWindow kind, const char* text) {
        // Looks up the row without clicking, so that both double clicks can be made before the
        // idle pass.
        const auto& e = s.Navigation.Lists.Of(kind).Entries;
        return static_cast<std::size_t>(
            std::find_if(e.begin(), e.end(), [&](const ListEntry& x) { return x.Text == text; }) - e.begin());
    };
    // The clicks come in the opposite order to the searches. With one filter shared by both, the
    // later click would replace the strings' filter and "Hello" would not be found among import
    // references.
    ListDoubleClicked(c, ListWindow::Strings, row(ListWindow::Strings, "\"Hello\""));
    ListDoubleClicked(c, ListWindow::Imports, row(ListWindow::Imports, "printf"));
    RunIdleWork(c); // the imports' search runs first, then the strings'
    EXPECT_EQ(Text(s.Navigation.SearchLine - 1), "* Possible StringData Ref from Data Obj ->\"Hello\"");
    EXPECT_TRUE(host.Messages.empty());
    // Exactly two searches ran, the imports first, although the strings were clicked first.
    EXPECT_EQ(host.StatusTexts, (std::vector<std::string>{"Import reference search in Progress -- Please Wait.",
                                                          "Data reference search in Progress -- Please Wait."}));
}

TEST_F(Lists, ClosingForgetsThePendingSearchAndALoadClosesTheOpenLists) {
    Run(CommandId::Imports);
    Run(CommandId::Exports);
    ListDoubleClicked(c, ListWindow::Imports, 0);
    // Closing drops the search the double click left pending, so the idle pass has nothing to
    // start.
    ListClosed(c, ListWindow::Imports); // Escape or its close box
    RunIdleWork(c);
    EXPECT_TRUE(host.StatusTexts.empty());
    EXPECT_FALSE(s.Navigation.Lists.Imports.Open);
    ListDoubleClicked(c, ListWindow::Imports, 0); // a closed list picks nothing
    EXPECT_FALSE(s.Navigation.Lists.Imports.SearchPending);
    CloseModelessWindows(c);
    // The import list was already closed by the user, so the host is asked to close only the
    // exports.
    EXPECT_EQ(host.ListWindowsClosed, std::vector<ListWindow>{ListWindow::Exports});
    EXPECT_FALSE(s.Navigation.Lists.Exports.Open);
    EXPECT_TRUE(Run(CommandId::Exports)) << "opens again";
    // Imports once and Exports twice.
    EXPECT_EQ(host.ListWindowsShown.size(), 3u);
}

TEST_F(Lists, EnabledOnlyWithSomethingToList) {
    for (CommandId id : {CommandId::Imports, CommandId::Exports, CommandId::StringReferences})
        EXPECT_TRUE(CommandEnabled(s, id));
    // Only the counts are cleared. The tables still hold their entries, so it is the counts that
    // enable the commands.
    s.Image.ImportModuleCount = 0;
    s.Image.ExportCount = 0;
    s.Strings.StringRefCount = 0;
    for (CommandId id : {CommandId::Imports, CommandId::Exports, CommandId::StringReferences})
        EXPECT_FALSE(CommandEnabled(s, id));
}

} // namespace
} // namespace zorbix
