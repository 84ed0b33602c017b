// The resources of the resource test program, built by windres and the 32- and 64-bit MinGW
// compilers, read from the programs and compared with the .rc source they were built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "analysis/resource_test_support.h"

namespace zorbix {
namespace {

using test::RcSource;

// Every test runs twice, with false for the 32-bit build and true for the 64-bit one, as the
// Bool() instantiation at the end sets up. SetUp loads the chosen program into r, the side under
// test, and parses the resource script into rc, the side it is measured against. Each test then
// compares one part of the resource set with its counterpart in rc, and the last one tries the
// lookup functions. The fixture is built anew for each test, so none depends on what another did
// or on their order.
class ResourceProgram : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        const std::string path = test::ResourceProgram(GetParam());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use r and rc
        // without checking them again.
        ASSERT_FALSE(path.empty());
        r = test::LoadResources(path);
        ASSERT_TRUE(r.Loaded);
        // The parameter picks the path and also says what the loaded header must show, so a
        // program of the wrong width under that path stops here.
        ASSERT_EQ(r.File->S().Image.IsPe32Plus, GetParam());
        rc = test::ResourceProgramSource();
    }
    const ResourceSet& Set() const { return r.Set; }

    test::LoadedResources r;
    RcSource rc;
};

using Key = std::tuple<std::uint16_t, std::string, std::uint16_t>; // type, name, language

// Brings numbered and named ids into one string form, so that both fit the same Key. Names are
// narrowed one unit at a time, which keeps ASCII names such as SPLASH exact. A number 1 and a name
// "1" would give the same string.
std::string NameKey(const ResourceId& id) {
    return id.HasName ? std::string(id.Name.begin(), id.Name.end()) : std::to_string(id.Number);
}

TEST_P(ResourceProgram, TheTreeHoldsEveryResourceOfTheSource) {
    using namespace ResourceTypes;
    // A multiset, so that a resource listed twice by the reader does not pass as one.
    std::multiset<Key> expected;
    // String blocks of 16 ids, per language.
    std::set<std::pair<std::uint16_t, std::uint16_t>> blocks;
    // Strings are stored in blocks, not singly: ids 96 to 111 all give block 7, since 96 / 16 + 1
    // = 7 and 111 / 16 + 1 = 7. The set folds the strings of one block and language into a single
    // expected resource, while a second language makes a block of its own.
    for (const test::RcString& s : rc.Strings)
        blocks.insert({static_cast<std::uint16_t>(s.Id / 16 + 1), s.Language});
    for (const auto& [block, language] : blocks)
        expected.insert({String, std::to_string(block), language});
    for (const test::RcDialog& d : rc.Dialogs)
        expected.insert({Dialog, std::to_string(d.Id), 0x0409});
    for (const test::RcMenu& m : rc.Menus)
        expected.insert({Menu, std::to_string(m.Id), 0x0409});
    // at() throws for a name the source does not define, so a renamed id fails the test instead of
    // being looked up as 0.
    const auto id = [&](const char* name) { return std::to_string(rc.Ids.at(name)); };
    // The icon and the cursor files hold one image each, which windres numbers from 1.
    for (const Key& k : std::vector<Key>{{Accelerators, id("IDA_MAIN"), 0x0409},
                                         {IconGroup, id("IDI_APP"), 0x0409},
                                         {Icon, "1", 0x0409},
                                         {CursorGroup, id("IDC_POINTER"), 0x0409},
                                         {Cursor, "1", 0x0409},
                                         {Bitmap, id("IDB_LOGO"), 0x0409},
                                         {Version, "1", 0x0409},
                                         {Manifest, "1", 0x0409},
                                         {Data, "SPLASH", 0x0409}})
        expected.insert(k);

    std::multiset<Key> read;
    std::size_t namedType = 0;
    const std::uint64_t fileSize = r.File->S().Input.InputFileSize;
    for (const ResourceEntry& e : Set().Tree.Entries) {
        EXPECT_TRUE(e.InFile);
        // The end may equal the file size, for data that runs up to the last byte.
        EXPECT_LE(e.FileOffset + e.Size, fileSize);
        // Key holds the type as a number, so the resource whose type is a name cannot go into the
        // set. It is checked here and counted, and the count after the loop makes sure it was met
        // exactly once.
        if (e.Type.HasName) {
            EXPECT_EQ(e.Type.Name, u"ZORBIXDATA");
            EXPECT_EQ(e.Name.Name, u"SETTINGS");
            ++namedType;
            continue;
        }
        read.insert({e.Type.Number, NameKey(e.Name), e.Language});
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(namedType, 1u);
    EXPECT_EQ(Set().Tree.Damage, ResourceDamage::None);
    EXPECT_EQ(Set().CutShort, 0u);
}

TEST_P(ResourceProgram, StringsAreTheSourcesTexts) {
    // The strings read are copied into the source's own type, so that one ordering serves both
    // lists.
    std::vector<test::RcString> read;
    for (const StringResource& s : Set().Strings)
        read.push_back({s.Language, s.Id, s.Text});
    std::vector<test::RcString> expected = rc.Strings;
    const auto order = [](const test::RcString& a, const test::RcString& b) {
        // The id alone would leave the order of two languages of one string open, and the lists
        // could then pair German with English text.
        return std::tie(a.Id, a.Language) < std::tie(b.Id, b.Language);
    };
    std::sort(expected.begin(), expected.end(), order);
    std::sort(read.begin(), read.end(), order);
    // Fatal, because the loop indexes both lists by the same i.
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].Id, expected[i].Id);
        EXPECT_EQ(read[i].Language, expected[i].Language);
        EXPECT_EQ(read[i].Text, expected[i].Text) << "string " << expected[i].Id;
    }
    // The strings stay in id order, so that a lookup finds them.
    EXPECT_TRUE(std::is_sorted(Set().Strings.begin(), Set().Strings.end(),
                               [](const StringResource& a, const StringResource& b) { return a.Id < b.Id; }));
}

// Gives the kind a control must be read as, judged by the statement that makes it in the script.
// Several statements share a kind: LTEXT and ICON are both Static.
ControlKind ExpectedKind(const test::RcControl& c) {
    static const std::map<std::string, ControlKind> kinds = {
        {"DEFPUSHBUTTON", ControlKind::PushButton},
        {"PUSHBUTTON", ControlKind::PushButton},
        {"AUTOCHECKBOX", ControlKind::CheckBox},
        {"AUTORADIOBUTTON", ControlKind::RadioButton},
        {"GROUPBOX", ControlKind::GroupBox},
        {"LTEXT", ControlKind::Static},
        {"ICON", ControlKind::Static},
        {"EDITTEXT", ControlKind::Edit},
        {"LISTBOX", ControlKind::ListBox},
        {"COMBOBOX", ControlKind::ComboBox},
        {"SCROLLBAR", ControlKind::ScrollBar},
    };
    // A CONTROL statement names its window class itself, so the class decides here and not the
    // keyword.
    if (c.Keyword == "CONTROL") return c.Class == "Edit" ? ControlKind::Edit : ControlKind::Custom;
    // A keyword missing from the table throws, so a new statement in the source cannot go
    // unchecked.
    return kinds.at(c.Keyword);
}

TEST_P(ResourceProgram, DialogsHaveTheSourcesControlsWhereTheSourcePutsThem) {
    ASSERT_EQ(Set().Dialogs.size(), rc.Dialogs.size());
    std::set<ControlKind> kinds;
    for (const test::RcDialog& expected : rc.Dialogs) {
        SCOPED_TRACE("dialog " + std::to_string(expected.Id));
        // Dialogs are matched by id, so their order in the file is free. Controls are matched by
        // position, so their order must be that of the source.
        const Decoded<DialogTemplate>* found = FindDialogTemplate(Set(), expected.Id);
        ASSERT_NE(found, nullptr);
        const DialogTemplate& d = found->Value;
        EXPECT_TRUE(found->Whole);
        EXPECT_EQ(d.Extended, expected.Extended);
        EXPECT_EQ(std::tie(d.X, d.Y, d.Width, d.Height),
                  std::make_tuple(expected.X, expected.Y, expected.Width, expected.Height));
        EXPECT_EQ(d.Caption, expected.Caption);
        EXPECT_TRUE(d.HasFont);
        EXPECT_EQ(d.PointSize, expected.PointSize);
        EXPECT_EQ(d.FontName, expected.FontName);
        ASSERT_EQ(d.Controls.size(), expected.Controls.size());
        EXPECT_EQ(d.ControlCount, d.Controls.size());
        for (std::size_t i = 0; i < d.Controls.size(); ++i) {
            const DialogControl& c = d.Controls[i];
            const test::RcControl& e = expected.Controls[i];
            SCOPED_TRACE("control " + std::to_string(i));
            // Ids are 16 bits wide but in the extended template: -1 is 0xFFFF there.
            EXPECT_EQ(c.Id, d.Extended ? e.Id : (e.Id & 0xFFFF));
            EXPECT_EQ(std::tie(c.X, c.Y), std::make_tuple(e.X, e.Y));
            // A statement may leave out the size, and then the source has nothing to compare with.
            if (e.HasSize) {
                EXPECT_EQ(std::tie(c.Width, c.Height), std::make_tuple(e.Width, e.Height));
            }
            // An ICON control's text is the number of an icon resource, not a string, so the
            // number is compared and no name may be present.
            if (e.Keyword == "ICON") {
                EXPECT_FALSE(c.Text.HasName);
                EXPECT_EQ(c.Text.Number, e.TextNumber);
            } else {
                EXPECT_EQ(c.Text.Name, e.Text);
            }
            EXPECT_EQ(KindOf(c), ExpectedKind(e));
            // Collects the kind as read, not as expected, for the count after the loop.
            kinds.insert(KindOf(c));
        }
    }
    // The program has a control of every kind.
    EXPECT_EQ(kinds.size(), 10u);
}

TEST_P(ResourceProgram, MenusHaveTheSourcesItemsInTheirPopups) {
    ASSERT_EQ(Set().Menus.size(), rc.Menus.size());
    for (const test::RcMenu& expected : rc.Menus) {
        SCOPED_TRACE("menu " + std::to_string(expected.Id));
        const Decoded<MenuTemplate>* found = FindMenuTemplate(Set(), expected.Id);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->Whole);
        EXPECT_EQ(found->Value.Extended, expected.Extended);
        const std::vector<MenuItem>& items = found->Value.Items;
        ASSERT_EQ(items.size(), expected.Items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const test::RcMenuItem& e = expected.Items[i];
            SCOPED_TRACE("item " + std::to_string(i));
            // The items form one flat list, in which Depth alone tells how deep in the popups an
            // item lies. A wrong depth would move it to another popup though its text and id are
            // right.
            EXPECT_EQ(items[i].Depth, e.Depth);
            EXPECT_EQ(items[i].Popup, e.Popup);
            EXPECT_EQ(items[i].Separator, e.Separator);
            EXPECT_EQ(items[i].Id, e.Id);
            EXPECT_EQ(items[i].Text, e.Text);
        }
    }
}

TEST_P(ResourceProgram, AcceleratorsHaveTheSourcesKeysAndCommands) {
    ASSERT_EQ(Set().Accelerators.size(), 1u);
    EXPECT_TRUE(Set().Accelerators[0].Whole);
    const std::vector<Accelerator>& keys = Set().Accelerators[0].Value;
    ASSERT_EQ(keys.size(), rc.Accelerators.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const test::RcAccelerator& e = rc.Accelerators[i];
        SCOPED_TRACE(e.Key);
        EXPECT_EQ(keys[i].Command, e.Command);
        const auto has = [&](const char* option) {
            return std::find(e.Options.begin(), e.Options.end(), option) != e.Options.end();
        };
        // Just the final entry carries the Last flag: with three keys that is i = 2.
        std::uint8_t flags = (i + 1 == keys.size() ? AcceleratorFlags::Last : 0);
        std::uint16_t key;
        // The key still has its quotes, so in "^C" the caret is character 1 and the letter
        // character 2, which gives 'C' or 0x43.
        if (e.Key.starts_with("\"^")) {
            // windres gives a control character as its letter with the Control modifier.
            flags |= AcceleratorFlags::VirtualKey | AcceleratorFlags::Control;
            key = static_cast<std::uint16_t>(e.Key[2]);
        } else {
            // A quoted key such as "a" is the character after the quote; one without quotes is a
            // name or number that RcValue works out from the source.
            key =
                e.Key[0] == '"' ? static_cast<std::uint16_t>(e.Key[1]) : static_cast<std::uint16_t>(RcValue(rc, e.Key));
        }
        // Flags are joined with OR, so an option that repeats a modifier already set for a caret
        // key changes nothing.
        if (has("VIRTKEY")) flags |= AcceleratorFlags::VirtualKey;
        if (has("CONTROL")) flags |= AcceleratorFlags::Control;
        if (has("SHIFT")) flags |= AcceleratorFlags::Shift;
        if (has("ALT")) flags |= AcceleratorFlags::Alt;
        EXPECT_EQ(keys[i].Key, key);
        EXPECT_EQ(keys[i].Flags, flags);
    }
}

TEST_P(ResourceProgram, VersionHasTheSourcesNumbersAndPairs) {
    ASSERT_EQ(Set().Versions.size(), 1u);
    const VersionInfo& v = Set().Versions[0].Value;
    EXPECT_TRUE(Set().Versions[0].Whole);
    ASSERT_TRUE(v.HasFixed);
    // Two 16-bit parts go into each 32-bit half: version 1,2,3,4 gives 0x00010002 for high and
    // 0x00030004 for low.
    const auto high = [](const std::vector<int>& n) { return static_cast<std::uint32_t>(n[0] << 16 | n[1]); };
    const auto low = [](const std::vector<int>& n) { return static_cast<std::uint32_t>(n[2] << 16 | n[3]); };
    EXPECT_EQ(v.FileVersionHigh, high(rc.FileVersion));
    EXPECT_EQ(v.FileVersionLow, low(rc.FileVersion));
    EXPECT_EQ(v.ProductVersionHigh, high(rc.ProductVersion));
    EXPECT_EQ(v.ProductVersionLow, low(rc.ProductVersion));
    ASSERT_EQ(v.Strings.size(), rc.VersionStrings.size());
    for (std::size_t i = 0; i < v.Strings.size(); ++i) {
        EXPECT_EQ(v.Strings[i].Table, u"040904B0");
        EXPECT_EQ(v.Strings[i].Key, rc.VersionStrings[i].first);
        EXPECT_EQ(v.Strings[i].Value, rc.VersionStrings[i].second);
    }
    EXPECT_EQ(v.Translations, rc.Translations);
}

TEST_P(ResourceProgram, ManifestIsTheSourcesText) {
    ASSERT_EQ(Set().Manifests.size(), 1u);
    // Binary mode keeps the line ends as they are in the file, since text mode would shorten them
    // on Windows and the comparison would fail.
    std::ifstream in(std::string(ZORBIX_RESOURCE_SOURCES) + "/resources.manifest", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(Set().Manifests[0].Value, Utf8Text(text));
}

TEST_P(ResourceProgram, LookupsFindWhatTheCodeNames) {
    const auto id = [&](const char* name) { return static_cast<std::uint16_t>(rc.Ids.at(name)); };
    const StringResource* s = FindString(Set(), id("IDS_UNKNOWN_SWITCH"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Text, u"Unknown switch");
    // The name has a value in the source's ids but no string of its own, so the lookup must return
    // null.
    EXPECT_EQ(FindString(Set(), id("IDS_COMPUTED_BASE")), nullptr);
    // Two languages of one id: the first the file gives.
    ASSERT_NE(FindString(Set(), id("IDS_HELLO")), nullptr);
    EXPECT_EQ(FindString(Set(), id("IDS_HELLO"))->Language, 0x0407);

    EXPECT_EQ(FindDialogTemplate(Set(), id("IDD_SETTINGS"))->Value.Caption, u"Settings \u2039zorbix\u203A");
    // A menu's id must not find a dialog: each lookup stays within its own type.
    EXPECT_EQ(FindDialogTemplate(Set(), id("IDM_MAIN")), nullptr);
    EXPECT_EQ(FindMenuTemplate(Set(), id("IDM_CONTEXT"))->Value.Items.size(), 6u);

    // OK is in both dialogs; the check box in the first only.
    const std::vector<ControlPlace> ok = FindControls(Set(), 1);
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_NE(ok[0].Dialog, ok[1].Dialog);
    // A place holds indexes, not pointers: Dialog counts into the set's dialogs and Control into
    // that dialog's controls.
    for (const ControlPlace& p : ok)
        EXPECT_EQ(Set().Dialogs[p.Dialog].Value.Controls[p.Control].Text.Name, u"OK");
    EXPECT_EQ(FindControls(Set(), id("IDC_VERBOSE")).size(), 1u);
    EXPECT_TRUE(FindControls(Set(), 4242).empty());

    // Items by id, popups of the extended menu too; the standard menu's popups have none.
    const std::vector<MenuItemPlace> more = FindMenuItems(Set(), id("IDM_MORE"));
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(Set().Menus[more[0].Menu].Value.Items[more[0].Item].Text, u"&More");
    // Id 0 stands for no id here, so asking for it gives an empty list and not the popups without
    // one.
    EXPECT_TRUE(FindMenuItems(Set(), 0).empty());

    const ResourceEntry* icon = FindEntry(Set(), ResourceTypes::IconGroup, id("IDI_APP"));
    ASSERT_NE(icon, nullptr);
    // The application's id belongs to the icon group. The image itself is a separate resource
    // numbered 1, so the same id under the Icon type finds nothing.
    EXPECT_EQ(FindEntry(Set(), ResourceTypes::Icon, id("IDI_APP")), nullptr);
}

// The name function turns the parameter into a readable suffix, so a failure shows which build it
// came from.
INSTANTIATE_TEST_SUITE_P(Builds, ResourceProgram, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "x64" : "x86"; });

} // namespace
} // namespace zorbix
