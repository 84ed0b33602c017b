// The resources section of the listing header, written into a store: its lines for a set made by
// hand, and for the resource test program against the .rc source it was built from.
#include "listing/resource_header.h"

#include <gtest/gtest.h>

#include <map>

#include "analysis/resource_test_support.h"
#include "listing/listing_reader.h"

namespace zorbix {
namespace {

// The section is written on its own into a fresh store whose working file lies in a temporary
// directory, and is read back as whole lines. The lines must be collected before the working file
// is deleted, since they are read from the store; what the caller gets is a copy that outlives it.
std::vector<std::string> HeaderOf(const ResourceSet& set) {
    test::TempDir dir;
    test::ScriptedHost host;
    ListingStore st;
    EXPECT_TRUE(AllocateLineArrays(st, host, 0));
    EXPECT_TRUE(CreateWorkingFile(st, {dir.Path().string()}));
    WriteResourceHeader(set, st);
    std::vector<std::string> lines = test::ListingLines(st);
    // An index entry holds a line's offset within LineOffsetMask, and any bit outside the mask is
    // a mark on the line. Header lines must have none, so each entry is checked with the offset
    // bits cleared.
    for (std::uint32_t n = 0; n < st.LineCount; ++n)
        EXPECT_EQ(st.LineIndex[n] & ~LineOffsetMask, 0u) << "line " << n << " carries a mark";
    DeleteWorkingFile(st);
    return lines;
}

// Takes a numbered type only; an entry with a named type gets its Type replaced afterwards, as the
// "PNG" one below. With inFile false the listing shows no file offset, so the offset passed is of
// no account.
ResourceEntry Entry(std::uint16_t type, ResourceId name, std::uint16_t language, std::uint64_t offset,
                    std::uint32_t size, bool inFile = true) {
    ResourceEntry e;
    e.Type = NumberedId(type);
    e.Name = std::move(name);
    e.Language = language;
    e.FileOffset = offset;
    e.Size = size;
    e.InFile = inFile;
    return e;
}

TEST(ResourceListingText, PrintableAsciiStaysAndTheRestIsEscaped) {
    // Space and tilde are the two ends of the printable ASCII range, and both stay as they are.
    EXPECT_EQ(ResourceListingText(u"Plain text ~!"), "Plain text ~!");
    // Line feed, tab and 7F are escaped like the letters beyond ASCII, as a backslash, u and four
    // hex digits, so a text can't break a listing line.
    EXPECT_EQ(ResourceListingText(u"Gr\u00FC\u00DFe\n\t\u007F"), "Gr\\u00FC\\u00DFe\\u000A\\u0009\\u007F");
    // The text is escaped per UTF-16 unit, not per character: U+1F600 is stored as the pair D83D
    // DE00 and comes out as two escapes.
    EXPECT_EQ(ResourceListingText(u"\U0001F600"), "\\uD83D\\uDE00");
    EXPECT_EQ(ResourceListingText(u""), "");
}

TEST(ResourceHeader, NothingForAProgramWithoutResources) { EXPECT_TRUE(HeaderOf(ResourceSet{}).empty()); }

// A set of every decoded type, written line for line.
TEST(ResourceHeader, WritesCountsEntriesAndContentsLineForLine) {
    // Each line expected below follows from this set alone, with no program file read. A change to
    // a value here needs the same change in the expected lines.
    ResourceSet set;
    // The order matters twice. The listing shows the entries as they stand here, while the counts
    // above them come out by ascending type number with named types last. The contents added below
    // also refer to these entries by their position. The two languages of string table 1 are two
    // entries, hence its count of 2.
    set.Tree.Entries = {
        Entry(ResourceTypes::String, NumberedId(1), 0x0409, 0x1000, 0x40),
        Entry(ResourceTypes::String, NumberedId(1), 0x0407, 0x1040, 0x40),
        Entry(ResourceTypes::Dialog, NamedId(u"ABOUT"), 0x0409, 0x1080, 0x80),
        Entry(ResourceTypes::Menu, NumberedId(200), 0x0409, 0x1100, 0x30),
        Entry(ResourceTypes::Accelerators, NumberedId(300), 0x0409, 0x1130, 0x30),
        Entry(ResourceTypes::Version, NumberedId(1), 0x0409, 0x1160, 0x100),
        Entry(ResourceTypes::Manifest, NumberedId(1), 0x0409, 0x1260, 0x200),
        Entry(ResourceTypes::Icon, NumberedId(1), 0x0409, 0, 0x2E8, false),
        Entry(241, NumberedId(5), 0, 0x1460, 4),
    };
    // Type 0 only fills the parameter and is replaced on the next line. This is the tenth entry,
    // which makes the count in the header 0010.
    set.Tree.Entries.push_back(Entry(0, NamedId(u"LOGO"), 0, 0x1470, 8));
    set.Tree.Entries.back().Type = NamedId(u"PNG");
    set.Tree.Damage = ResourceDamage::Loop;
    set.CutShort = 1;
    // The cases are a plain text, the same id in a second language, characters that need escapes,
    // a text that wraps, and one five characters over the limit, which must end in a note saying
    // so.
    set.Strings = {
        {1, 0x0409, u"Unknown switch"},
        {1, 0x0407, u"Unbekannter Schalter"},
        {2, 0x0409, u"Caf\u00E9\nnew line"},
        {3, 0x0409, u"A message long enough to be wrapped over two lines of the listing"},
        {4, 0x0409, std::u16string(MaxResourceTextShown + 5, u'x')},
    };
    DialogTemplate d;
    d.X = 10, d.Y = 20, d.Width = 200, d.Height = 100;
    d.Caption = u"About \u2039zorbix\u203A";
    d.HasFont = true, d.PointSize = 8, d.FontName = u"MS Shell Dlg";
    // One control for each form a line can take: a known class by its atom, the id 0xFFFF that
    // prints as -1, a text that is a number and prints as "Resource 400", and a class given by
    // name with an empty text, which still prints as a pair of quotes.
    d.Controls = {
        {1, 0x50010001, 0, 0, 140, 80, 50, 14, NumberedId(ControlAtoms::Button), NamedId(u"OK")},
        {0xFFFF, 0x50000000, 0, 0, 8, 8, 40, 8, NumberedId(ControlAtoms::Static), NamedId(u"Name:")},
        {1011, 0x50000003, 0, 0, 8, 20, 0, 0, NumberedId(ControlAtoms::Static), NumberedId(400)},
        {1012, 0x50800000, 0, 0, 8, 40, 60, 12, NamedId(u"SysListView32"), NamedId(u"")},
    };
    // The first value is the position in set.Tree.Entries: 2 is the dialog "ABOUT", and the title
    // of its section is made from that entry. The last value tells whether the data was complete;
    // false brings the line about data that ends early. The menus, accelerators, versions and
    // manifests below are tied to entries 3 to 6 in the same way.
    set.Dialogs.push_back({2, d, false});
    MenuTemplate m;
    // The first value is the depth, and each level indents by three more spaces: "&File" at depth
    // 0 has three, "&Recent" at depth 1 six, "One" at depth 2 nine. The two flags after it mark a
    // popup and a separator, and a separator prints neither id nor text.
    m.Items = {
        {0, true, false, 0, 0x10, 0, u"&File"},  {1, false, false, 100, 0, 0, u"&Open\tCtrl+O"},
        {1, false, true, 0, 0, 0, u""},          {1, true, false, 0, 0x90, 0, u"&Recent"},
        {2, false, false, 101, 0x80, 0, u"One"}, {0, false, false, 102, 0x80, 0, u"&Help"},
    };
    set.Menus.push_back({3, m, true});
    using namespace AcceleratorFlags;
    // With VirtualKey the code is a key: 0x74 prints as F5, 0x2E as Del, and 0xBA, which gets no
    // name, as "Key BAh". Without it the code is a character: 3 prints as ^C and 'v' in quotes.
    // The Last flag leaves no trace in the line.
    set.Accelerators.push_back({4,
                                {{VirtualKey | Control, 'O', 100},
                                 {VirtualKey | Control | Shift, 0x74, 101},
                                 {VirtualKey | Alt, 0x2E, 102},
                                 {0, 3, 103},
                                 {Alt, 'v', 104},
                                 {VirtualKey | Last, 0xBA, 105}},
                                true});
    VersionInfo v;
    v.HasFixed = true;
    // Each 32-bit half holds two numbers, the upper 16 bits first: 0x00010002 and 0x00030004 print
    // as 1.2.3.4.
    v.FileVersionHigh = 0x00010002, v.FileVersionLow = 0x00030004;
    v.ProductVersionHigh = 0x00050006, v.ProductVersionLow = 0x00070008;
    v.Strings = {{u"040904B0", u"CompanyName", u"The zorbix project"}};
    // The low half is the language and prints first, so 0x04B00409 becomes "0409 04B0".
    v.Translations = {0x04B00409};
    set.Versions.push_back({5, v, true});
    std::u16string manifest;
    // Ten lines, the tenth being "<line0/>" because of n % 10. The listing is expected to stop
    // after the eighth, so the last two must not appear.
    for (int n = 1; n <= 10; ++n)
        manifest += u"<line" + std::u16string(1, static_cast<char16_t>(u'0' + n % 10)) + u"/>\r\n";
    set.Manifests.push_back({6, manifest, true});

    // The part up to the first four strings, from the two blank lines that open the section.
    // Offsets and sizes are hexadecimal with eight digits, the counts decimal.
    const std::vector<std::string> expected = {
        "",
        "",
        "+++++++++++++++++++ RESOURCES +++++++++++++++++++",
        "Number of Resources = 0010 (decimal)",
        "Damaged Resource Directory: a directory lies within itself; the sound entries are listed",
        "Resources Whose Data Ends Early = 0001 (decimal)",
        "",
        "   Icon                        1",
        "   Menu                        1",
        "   Dialog                      1",
        "   String Table                2",
        "   Accelerators                1",
        "   Version                     1",
        "   Manifest                    1",
        "   Type 241                    1",
        "   \"PNG\"                       1",
        "",
        "   String Table 1, Language 0409, File Offset 00001000, Size 00000040",
        "   String Table 1, Language 0407, File Offset 00001040, Size 00000040",
        "   Dialog \"ABOUT\", Language 0409, File Offset 00001080, Size 00000080",
        "   Menu 200, Language 0409, File Offset 00001100, Size 00000030",
        "   Accelerators 300, Language 0409, File Offset 00001130, Size 00000030",
        "   Version 1, Language 0409, File Offset 00001160, Size 00000100",
        "   Manifest 1, Language 0409, File Offset 00001260, Size 00000200",
        "   Icon 1, Language 0409, Size 000002E8, not in the file",
        "   Type 241 5, Language 0000, File Offset 00001460, Size 00000004",
        "   \"PNG\" \"LOGO\", Language 0000, File Offset 00001470, Size 00000008",
        "",
        "String Table",
        "   String 1 (0409) ->\"Unknown switch\"",
        "   String 1 (0407) ->\"Unbekannter Schalter\"",
        "   String 2 (0409) ->\"Caf\\u00E9\\u000Anew line\"",
        "   String 3 (0409) ->\"A message long enough to be wrapped \"",
        "                   ->\"over two lines of the listing\"",
    };
    const std::vector<std::string> lines = HeaderOf(set);
    // Stops here on a short listing, because the iterator range below would otherwise run past its
    // end.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);

    // The long string: its first 2048 characters in pieces of 46, then what is left.
    auto at = lines.begin() + expected.size();
    ASSERT_EQ(*at, "   String 4 (0409) ->\"" + std::string(46, 'x') + "\"");
    // Division rounded up: with 2048 characters, (2048 + 1 + 45) / 46 gives 45 lines.
    const std::size_t pieces = (MaxResourceTextShown + 1 + 45) / 46; // the quote counts in the first
    // Now at stands on the line after the last piece, and at[-1] is that piece, whose leading
    // spaces and arrow show it to be a continuation.
    at += static_cast<std::ptrdiff_t>(pieces);
    EXPECT_EQ(at[-1].substr(0, 21), "                   ->");
    // The contents sections come by kind, each after a blank line. The icon, type 241 and "PNG"
    // entries have no section, as nothing of them was decoded into the set.
    const std::vector<std::string> rest = {
        std::string(21, ' ') + "(5 more characters)",
        "",
        "Dialog \"ABOUT\" ->\"About \\u2039zorbix\\u203A\"",
        "   Position 10, 20, Size 200 x 100, Font 8 \"MS Shell Dlg\"",
        "   Control 1 Button 140, 80, 50 x 14 ->\"OK\"",
        "   Control -1 Static 8, 8, 40 x 8 ->\"Name:\"",
        "   Control 1011 Static 8, 20, 0 x 0, Resource 400",
        "   Control 1012 SysListView32 8, 40, 60 x 12 ->\"\"",
        "   (the data ends before the resource does)",
        "",
        "Menu 200",
        "   Popup ->\"&File\"",
        "      Item 100 ->\"&Open\\u0009Ctrl+O\"",
        "      Separator",
        "      Popup ->\"&Recent\"",
        "         Item 101 ->\"One\"",
        "   Item 102 ->\"&Help\"",
        "",
        "Accelerators 300",
        "   Command 100: Ctrl+O",
        "   Command 101: Ctrl+Shift+F5",
        "   Command 102: Alt+Del",
        "   Command 103: ^C",
        "   Command 104: Alt+\"v\"",
        "   Command 105: Key BAh",
        "",
        "Version 1",
        "   File Version 1.2.3.4, Product Version 5.6.7.8",
        "   CompanyName ->\"The zorbix project\"",
        "   Translation 0409 04B0",
        "",
        "Manifest 1",
        "   Line 1 ->\"<line1/>\"",
        "   Line 2 ->\"<line2/>\"",
        "   Line 3 ->\"<line3/>\"",
        "   Line 4 ->\"<line4/>\"",
        "   Line 5 ->\"<line5/>\"",
        "   Line 6 ->\"<line6/>\"",
        "   Line 7 ->\"<line7/>\"",
        "   Line 8 ->\"<line8/>\"",
    };
    // Compared up to the end of the listing, so a surplus line after the manifest fails too.
    EXPECT_EQ(std::vector<std::string>(at, lines.end()), rest);
}

// The text of a wrapped line that begins with label: its first part and the pieces of the
// continuation lines after it, without their quotes.
std::string ShownText(const std::vector<std::string>& lines, std::size_t& at) {
    // The caller must pass a line that holds an arrow and a quote; the result of the search is
    // used unchecked.
    const std::size_t arrow = lines[at].find(" ->\"");
    // Four characters are skipped for the space, arrow and opening quote, and a fifth is left off
    // for the closing quote. For string 1 the space before the arrow is at 18 and the line has 37
    // characters, so 37 - 18 - 5 = 14, the length of "Unknown switch".
    std::string text = lines[at].substr(arrow + 4, lines[at].size() - arrow - 5);
    // Continuation arrows stand exactly under the first, so the label's width decides what counts
    // as a continuation.
    const std::string continuation = std::string(arrow + 1, ' ') + "->\"";
    while (at + 1 < lines.size() && lines[at + 1].starts_with(continuation)) {
        // Leaves at on the last line used, so that the caller's own increment goes on to the next
        // label instead of taking a continuation for one.
        ++at;
        text += lines[at].substr(continuation.size(), lines[at].size() - continuation.size() - 1);
    }
    return text;
}

// The parameter chooses the build of the test program: true for x64, false for x86.
class ResourceProgramHeader : public ::testing::TestWithParam<bool> {};

// The section the load writes for the test program, after the exports and before the code
// listing, holds what its .rc file says: each string, each dialog's caption and controls, each
// menu's items.
TEST_P(ResourceProgramHeader, ShowsTheSourcesStringsControlsAndMenuItems) {
    const std::string path = test::ResourceProgram(GetParam());
    ASSERT_FALSE(path.empty());
    test::LoadedResources r = test::LoadResources(path);
    ASSERT_TRUE(r.Loaded);
    const test::RcSource rc = test::ResourceProgramSource();
    const std::vector<std::string> listing = r.File->Lines();
    const auto banner = std::find(listing.begin(), listing.end(), test::ResourcesBanner);
    ASSERT_NE(banner, listing.end());
    EXPECT_EQ(std::count(listing.begin(), listing.end(), test::ResourcesBanner), 1);
    EXPECT_LT(std::find(listing.begin(), listing.end(), test::ExportsBanner), banner);
    // Both ends step back two lines: the section begins with two blank lines before its banner,
    // and the two lines before the code listing's banner belong to that listing.
    const std::vector<std::string> lines(banner - 2, std::find(banner, listing.end(), test::CodeListingBanner) - 2);
    // The load must write the very lines that the same set gives on its own.
    EXPECT_EQ(lines, HeaderOf(r.Set));

    std::map<std::string, std::string> shown; // label to text
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(" ->\"") != std::string::npos) {
            const std::string label = lines[i].substr(0, lines[i].find(" ->\""));
            shown[label] = ShownText(lines, i);
        }
    for (const test::RcString& s : rc.Strings) {
        char label[48];
        std::snprintf(label, sizeof label, "   String %u (%04X)", s.Id, s.Language);
        // Looking up a label the listing lacks yields an empty text, which then differs from the
        // text in the source.
        EXPECT_EQ(shown[label], ResourceListingText(s.Text)) << label;
    }

    // Gathers the lines from the first that begins with title up to the next blank one, or nothing
    // if there is no such line. Entry lines are indented, so a title without leading spaces
    // doesn't match them.
    const auto sectionOf = [&](const std::string& title) {
        std::vector<std::string> section;
        auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(title); });
        for (; it != lines.end() && !it->empty(); ++it)
            section.push_back(*it);
        return section;
    };
    for (const test::RcDialog& d : rc.Dialogs) {
        // The arrow after the number keeps the title of dialog 10 from matching that of dialog
        // 100.
        const std::vector<std::string> section = sectionOf("Dialog " + std::to_string(d.Id) + " ->");
        // The caption and position lines, then one line for each control. This holds only while no
        // text of the dialog is long enough to wrap.
        ASSERT_EQ(section.size(), 2 + d.Controls.size()) << d.Id;
        EXPECT_EQ(section[0], "Dialog " + std::to_string(d.Id) + " ->\"" + ResourceListingText(d.Caption) + "\"");
        EXPECT_TRUE(section[1].starts_with("   Position " + std::to_string(d.X) + ", " + std::to_string(d.Y) +
                                           ", Size " + std::to_string(d.Width) + " x " + std::to_string(d.Height)));
        for (std::size_t c = 0; c < d.Controls.size(); ++c) {
            const test::RcControl& e = d.Controls[c];
            // The source has the id as 32 bits, where -1 is 0xFFFFFFFF.
            const std::string id = e.Id == 0xFFFFFFFF ? "-1" : std::to_string(e.Id);
            EXPECT_TRUE(section[2 + c].starts_with("   Control " + id + " ")) << section[2 + c];
            // An icon control names a resource instead of having a text, so its line has no quoted
            // end to compare.
            if (e.Keyword != "ICON") {
                EXPECT_TRUE(section[2 + c].ends_with(" ->\"" + ResourceListingText(e.Text) + "\"")) << section[2 + c];
            }
        }
    }
    for (const test::RcMenu& m : rc.Menus) {
        const std::vector<std::string> section = sectionOf("Menu " + std::to_string(m.Id));
        ASSERT_EQ(section.size(), 1 + m.Items.size()) << m.Id;
        for (std::size_t i = 0; i < m.Items.size(); ++i) {
            const test::RcMenuItem& e = m.Items[i];
            // Depth 0 is indented by three spaces, since the menu's title stands at the margin.
            std::string line = std::string(3 * (e.Depth + 1), ' ');
            // A popup shows its id only in an extended menu; in the other kind the word stands
            // alone.
            if (e.Separator)
                line += "Separator";
            else if (e.Popup)
                line += (m.Extended ? "Popup " + std::to_string(e.Id) : std::string("Popup")) + " ->\"" +
                        ResourceListingText(e.Text) + "\"";
            else
                line += "Item " + std::to_string(e.Id) + " ->\"" + ResourceListingText(e.Text) + "\"";
            EXPECT_EQ(section[1 + i], line);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ResourceProgramHeader, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "x64" : "x86"; });

} // namespace
} // namespace zorbix
