// The Resources list through the scripted host: its entries from the resource test program against
// the .rc source it was built from, sorted by type and id, and its double-clicks walking through
// the code's references of an entry, a whole id only, wrapping at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

#include "analysis/resource_test_support.h"
#include "commands/command_table.h"
#include "commands/search_commands.h"
#include "listing/resource_header.h"
#include "listing/resource_refs.h"
#include "support/listing_builder.h"

namespace zorbix {
namespace {

// The order of the list's types, by their entries' first word.
int TypeRank(const std::string& word) {
    static const std::vector<std::string> order = {"String",    "Dialog",       "Control",    "Menu",
                                                   "Menu Item", "Accelerators", "Accelerator"};
    // A word that is not in the list gets the rank 7, one past the last, so it matches none of the
    // expected keys.
    return static_cast<int>(std::find(order.begin(), order.end(), word) - order.begin());
}

using Key = std::tuple<int, std::uint32_t>; // type rank, id

// An entry's type and id: "Menu Item 40001 of Menu 200 ..." is (Menu Item, 40001).
Key KeyOf(const std::string& entry) {
    // "Menu Item" is tested first because cutting at the first space would turn it into "Menu".
    // The number is then read from just behind the type and ends at the first character that is no
    // digit, so "String 1 (0407) ..." gives the rank 0 and the id 1.
    const std::string type = entry.rfind("Menu Item ", 0) == 0 ? "Menu Item" : entry.substr(0, entry.find(' '));
    return {TypeRank(type), static_cast<std::uint32_t>(std::stoul(entry.substr(type.size() + 1)))};
}

std::string Quoted(const std::u16string& text) { return "\"" + ResourceListingText(text) + "\""; }

// The parameter picks the build of the test program: true is the 64-bit one, false the 32-bit one.
class ResourceListOfTheProgram : public ::testing::TestWithParam<bool> {};

TEST_P(ResourceListOfTheProgram, HoldsEveryStringDialogControlMenuItemAndKeyOfTheSourceInOrder) {
    test::LoadedResources r = test::LoadResources(test::ResourceProgram(GetParam()));
    ASSERT_TRUE(r.Loaded);
    const test::RcSource rc = test::ResourceProgramSource();
    DisassemblyState& s = r.File->S();
    s.View.ListingShown = true;
    CommandContext c{s, r.File->Host};
    ASSERT_TRUE(RunCommand(c, CommandId::Resources));
    ASSERT_EQ(r.File->Host.ListWindowsShown.size(), 1u);
    const ListWindowData& window = r.File->Host.ListWindowsShown[0];
    EXPECT_EQ(window.Kind, ListWindow::Resources);
    EXPECT_EQ(window.Caption, "Orlenix List of Resources");

    // What the source says each entry is, and the text it ends with.
    std::vector<std::pair<Key, std::string>> expected;
    // The tree holds one id's languages in ascending order.
    std::vector<test::RcString> strings = rc.Strings;
    // The language has to be put in order here, because the sort at the end compares only type and
    // id. That sort is stable, so strings with the same id keep the order they are given now.
    std::stable_sort(strings.begin(), strings.end(), [](const auto& a, const auto& b) {
        return std::tie(a.Id, a.Language) < std::tie(b.Id, b.Language);
    });
    for (const test::RcString& str : strings)
        expected.push_back({{TypeRank("String"), str.Id}, Quoted(str.Text)});
    for (const test::RcDialog& d : rc.Dialogs) {
        expected.push_back({{TypeRank("Dialog"), d.Id}, Quoted(d.Caption)});
        for (const test::RcControl& control : d.Controls)
            if (control.Id != 0xFFFF && control.Id != 0xFFFFFFFF)
                expected.push_back({{TypeRank("Control"), control.Id}, ""});
    }
    for (const test::RcMenu& m : rc.Menus) {
        expected.push_back({{TypeRank("Menu"), m.Id}, ""});
        for (const test::RcMenuItem& item : m.Items)
            if (!item.Separator && (!item.Popup || m.Extended))
                expected.push_back({{TypeRank("Menu Item"), item.Id}, Quoted(item.Text)});
    }
    expected.push_back({{TypeRank("Accelerators"), rc.Ids.at("IDA_MAIN")}, ""});
    for (const test::RcAccelerator& a : rc.Accelerators)
        expected.push_back({{TypeRank("Accelerator"), a.Command}, ""});
    // Controls and menu items were added dialog by dialog and menu by menu, and this brings them
    // into the list's order. Entries with equal keys, such as control 1 in two dialogs, stay in
    // the order of their owners.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // This has to stop the test on a difference, because the loop uses one index for both lists.
    // In the loop the key must match exactly, while the text is compared only with the end of the
    // entry.
    ASSERT_EQ(window.Entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(window.Entries[i]);
        EXPECT_EQ(KeyOf(window.Entries[i]), expected[i].first);
        EXPECT_TRUE(window.Entries[i].ends_with(expected[i].second));
    }
    // Controls name their dialog and class, keys their table and modifiers.
    const auto has = [&](const std::string& text) {
        return std::find(window.Entries.begin(), window.Entries.end(), text) != window.Entries.end();
    };
    EXPECT_TRUE(has("Control 1010 of Dialog 100: ZORBIXGAUGE")) << "windres writes class names in capitals";
    EXPECT_TRUE(has("Control 1 of Dialog 101: Button \"OK\""));
    EXPECT_TRUE(has("Accelerator 40002 of Accelerators 300: Ctrl+Shift+S"));
    EXPECT_TRUE(has("String 1 (0407) \"Hallo vom Ressourcen-Testprogramm\""));
}

INSTANTIATE_TEST_SUITE_P(BothCompilers, ResourceListOfTheProgram, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pe64" : "Pe32"; });

// A program with a string 101 and a string 1010, control 1 in two dialogs and a menu, and a listing
// whose code refers to them.
class ResourceListSearch : public testing::Test, protected test::ListingBuilder {
  protected:
    void SetUp() override {
        AddSearchWindowClosers(c);
        // The first number in each dialog and menu is an index into Tree.Entries, which supplies
        // the id: 0 is dialog 100, 1 is dialog 102 and 2 is menu 200. The popup "&File" has no id
        // and gets no entry, while "&Open" one level below it does.
        ResourceSet& r = s.Resources;
        r.Strings = {{101, 0x0409, u"Unknown switch"}, {1010, 0x0409, u"Other"}};
        r.Tree.Entries = {{.Type = NumberedId(ResourceTypes::Dialog), .Name = NumberedId(100)},
                          {.Type = NumberedId(ResourceTypes::Dialog), .Name = NumberedId(102)},
                          {.Type = NumberedId(ResourceTypes::Menu), .Name = NumberedId(200)}};
        DialogControl ok{.Id = 1, .Class = NumberedId(ControlAtoms::Button), .Text = NamedId(u"OK")};
        r.Dialogs = {{0, {.Caption = u"About", .Controls = {ok}}}, {1, {.Caption = u"Other", .Controls = {ok}}}};
        r.Menus = {{2, {.Items = {{.Popup = true, .Text = u"&File"}, {.Depth = 1, .Id = 40001, .Text = u"&Open"}}}}};

        for (int i = 0; i < 5; ++i)
            Code(0x401000 + i);
        // The reference to 1010 stands before both references to 101. A search that compared only
        // the first digits would stop here when looking for 101.
        Annotation(ResourceRefLabel(ResourceUse::String, 1010) + " ->\"Other\"");
        Code(0x401010);
        Annotation(ResourceRefLabel(ResourceUse::String, 101) + " ->\"Unknown switch\"");
        Code(0x401020);
        Annotation(ResourceRefLabel(ResourceUse::Menu, 200));
        Code(0x401030);
        // The second reference to 101 gives the next double-click somewhere to go before the
        // search wraps.
        Annotation(ResourceRefLabel(ResourceUse::String, 101) + " ->\"Unknown switch\"");
        Code(0x401040);
        for (int i = 0; i < 40; ++i)
            Code(0x401050 + i);
        s.Listing.CodeListingLine = 2;
        // The listing and the resources must be complete by now, since the Resources command fills
        // its entries from them and Pick looks those entries up.
        Show();
        ASSERT_TRUE(RunCommand(c, CommandId::Resources));
    }
    // The operand is the same on every line: hexadecimal 65 is 101, the id of one of the strings.
    // The search must find the annotations and not these instructions.
    void Code(std::uint32_t address) {
        char line[64];
        std::snprintf(line, sizeof line, ":%08X 6A65                    push 00000065", address);
        Add(line);
    }
    // An annotation takes three lines, and the search is expected to land on the middle one, which
    // carries the text.
    void Annotation(const std::string& text) {
        Add("");
        Add(text);
        Add("                                  |");
    }
    // Double-clicks the entry and runs the idle pass: the line found.
    std::uint32_t Pick(const std::string& entry) {
        const std::vector<ListEntry>& entries = s.Navigation.Lists.Resources.Entries;
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const ListEntry& e) { return e.Text == entry; });
        EXPECT_NE(it, entries.end()) << entry;
        // The double-click only sets the search up, and RunIdleWork carries it out. SearchLine
        // then stands one past the line found, hence the 1 taken off.
        ListDoubleClicked(c, ListWindow::Resources, static_cast<std::size_t>(it - entries.begin()));
        RunIdleWork(c);
        return s.Navigation.SearchLine - 1;
    }
    CommandContext c{s, host};
};

TEST_F(ResourceListSearch, DoubleClicksWalkThroughAnIdsReferencesAndStartAgain) {
    // The entries come by type, then by id. The two controls with the id 1 follow the order of
    // their dialogs.
    EXPECT_EQ(host.ListWindowsShown.at(0).Entries,
              (std::vector<std::string>{
                  "String 101 \"Unknown switch\"", "String 1010 \"Other\"", "Dialog 100 \"About\"",
                  "Dialog 102 \"Other\"", "Control 1 of Dialog 100: Button \"OK\"",
                  "Control 1 of Dialog 102: Button \"OK\"", "Menu 200", "Menu Item 40001 of Menu 200 \"&Open\""}));
    const std::uint32_t first = Pick("String 101 \"Unknown switch\"");
    EXPECT_EQ(Text(first), "* Possible String Resource 101 ->\"Unknown switch\"") << "not the line of 1010";
    EXPECT_EQ(s.View.TopLine, first);
    EXPECT_EQ(host.StatusTexts.back(), "Resource reference search in Progress -- Please Wait.");
    const std::uint32_t second = Pick("String 101 \"Unknown switch\"");
    EXPECT_GT(second, first);
    EXPECT_EQ(Text(second), Text(first));
    EXPECT_EQ(Pick("String 101 \"Unknown switch\""), first) << "from the start of the code again";
    EXPECT_TRUE(host.Messages.empty());

    // A menu item has no references of its own in the code, so the search goes to those of its
    // menu, 200.
    EXPECT_EQ(Text(Pick("Menu Item 40001 of Menu 200 \"&Open\"")), "* Possible Menu Resource 200");
    // This reference lies above the one to menu 200 just found. A new entry is therefore found
    // even when it stands before the last hit.
    EXPECT_EQ(Text(Pick("String 1010 \"Other\"")), "* Possible String Resource 1010 ->\"Other\"");
    const std::uint32_t top = s.View.TopLine;
    // Nothing refers to dialog 100. The failed search reports to the list window, beeps once,
    // leaves the view where it was and ends the wait state it began.
    Pick("Dialog 100 \"About\"");
    EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Resource Search Message: Resource Reference Not Found."});
    EXPECT_EQ(host.MessageOwners, std::vector<ListWindow>{ListWindow::Resources});
    EXPECT_EQ(host.Beeps, 1);
    EXPECT_EQ(s.View.TopLine, top);
    EXPECT_EQ(host.WaitDepth(), 0);

    // This works through the closers that SetUp registered with AddSearchWindowClosers.
    CloseModelessWindows(c);
    EXPECT_EQ(host.ListWindowsClosed, std::vector<ListWindow>{ListWindow::Resources});
}

TEST_F(ResourceListSearch, IsEnabledOnlyForAShownListingWithEntries) {
    EXPECT_TRUE(CommandEnabled(s, CommandId::Resources));
    s.View.ListingShown = false;
    EXPECT_FALSE(CommandEnabled(s, CommandId::Resources));
    s.View.ListingShown = true;
    // The set is emptied first, so the icon is the only resource left. The tree is then not empty,
    // but it holds no type that the list shows.
    s.Resources = ResourceSet{};
    s.Resources.Tree.Entries = {{.Type = NumberedId(ResourceTypes::Icon), .Name = NumberedId(1)}};
    EXPECT_FALSE(CommandEnabled(s, CommandId::Resources)) << "an icon alone lists nothing";
}

} // namespace
} // namespace zorbix
