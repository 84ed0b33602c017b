// The decoders of resource data on their own: texts and ids, the NE forms, data cut short at
// every length (what is kept, and that nothing is read past the data), limits.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "analysis/resource_test_support.h"
#include "base/capacities.h"

namespace zorbix {
namespace {

using fixtures::Bytes;

// The reader is made from the vector's pointer and length, so the bytes have to outlive its use. A
// temporary block passed straight into a decoder call lasts until that full expression ends, which
// is long enough.
ByteReader Reader(const Bytes& b) { return ByteReader{b.data(), b.size()}; }

TEST(ResourceText, AnsiBytesAreTheWesternCodePage) {
    const struct {
        // This member is a std::string and hides the fixtures' Bytes inside the struct. In the
        // literals a hex escape swallows every hex digit after it, so a new case needs a non-hex
        // character, another escape or the end of the string behind each one.
        std::string Bytes;
        std::u16string Text;
    } cases[] = {
        {"plain", u"plain"},
        {"\x80 \x93quoted\x94", u"\u20AC \u201Cquoted\u201D"},
        {"caf\xE9 \xFF", u"caf\u00E9 \u00FF"},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"}, // unassigned: as they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiText(c.Bytes), c.Text) << c.Bytes;
}

TEST(ResourceText, Utf8BytesBecomeUtf16WithReplacementsForBrokenSequences) {
    // Broken input costs one U+FFFD for each byte, not one for each sequence: the two bytes C0 80
    // give two, the surrogate ED A0 80 gives three, and the unfinished E2 82 gives two. Sound
    // neighbours such as the a and z around a lone 0x80 stay. U+1F600 lies above the 16-bit range
    // and so comes out as two UTF-16 units.
    const struct {
        std::string Bytes;
        std::u16string Text;
    } cases[] = {
        {"\xEF\xBB\xBFmark dropped", u"mark dropped"},
        {"\xC3\xBC\xE2\x80\xB9\xF0\x9F\x98\x80", u"\u00FC\u2039\U0001F600"},
        {"a\x80z", u"a\uFFFDz"},                           // a lone continuation byte
        {"\xC0\x80", u"\uFFFD\uFFFD"},                     // an overlong zero
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past Unicode
        {"end \xE2\x82", u"end \uFFFD\uFFFD"},             // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Text(c.Bytes), c.Text) << c.Bytes;
}

TEST(ResourceText, NameOrNumberFieldsInBothFormats) {
    // A marker tells a number from a text: the word 0xFFFF in PE, the byte 0xFF in NE, each
    // followed by a little-endian 16-bit number. So FF FF 05 01 reads as 0x0105 and ends at 4,
    // while FF 07 00 reads as 7 and ends at 3.
    const struct {
        const char* Name;
        ResourceFormat Format;
        Bytes Data;
        bool Read;
        ResourceId Id;
        // The position expected after the read, terminator included. For a name without its end it
        // is the end of the data: the PE bytes 'A', 0, 'B' keep the text A, and the odd last byte
        // is passed over too, giving 3.
        std::uint64_t End;
    } cases[] = {
        {"PE nothing", ResourceFormat::Pe, {0, 0}, true, NamedId({}), 2},
        {"PE number", ResourceFormat::Pe, {0xFF, 0xFF, 0x05, 0x01}, true, NumberedId(0x105), 4},
        {"PE name", ResourceFormat::Pe, {'A', 0, 0xAC, 0x20, 0, 0}, true, NamedId(u"A\u20AC"), 6},
        {"PE number cut short", ResourceFormat::Pe, {0xFF, 0xFF, 0x05}, false, NumberedId(0), 0},
        {"PE name without its end", ResourceFormat::Pe, {'A', 0, 'B'}, false, NamedId(u"A"), 3},
        {"NE nothing", ResourceFormat::Ne, {0}, true, NamedId({}), 1},
        {"NE number", ResourceFormat::Ne, {0xFF, 0x07, 0x00}, true, NumberedId(7), 3},
        {"NE name", ResourceFormat::Ne, {'O', 'K', 0}, true, NamedId(u"OK"), 3},
        {"NE name without its end", ResourceFormat::Ne, {'O', 'K'}, false, NamedId(u"OK"), 2},
    };
    for (const auto& c : cases) {
        std::uint64_t at = 0;
        ResourceId id;
        EXPECT_EQ(ReadNameOrNumber(Reader(c.Data), c.Format, at, id), c.Read) << c.Name;
        // A failed read still has to hand back the part of a name it got. For a number cut short
        // neither the id nor the position is checked, so the values in that row are placeholders.
        if (c.Read || c.Id.HasName) {
            EXPECT_EQ(id, c.Id) << c.Name;
            EXPECT_EQ(at, c.End) << c.Name;
        }
    }
}

TEST(ResourceStrings, BlockNumbersGiveTheIds) {
    const Bytes block = fixtures::PeStringBlock({u"first", u"", u"third"});
    const struct {
        // Block n starts at id (n - 1) * 16. Block 2 therefore gives 16 and 18, and block 4096
        // starts at 65520, the last start whose 16 ids fit in 16 bits; 4097 would start at 65536.
        std::uint16_t Block;
        bool Read;
        // The empty second string is not listed but still uses up its id, which is why the third
        // string gets offset 2 and not 1.
        std::vector<std::uint16_t> Ids;
    } cases[] = {
        {1, true, {0, 2}}, {2, true, {16, 18}}, {4096, true, {65520, 65522}}, {0, false, {}}, // ids below 0
        {4097, false, {}},                                                                    // ids past 65535
    };
    for (const auto& c : cases) {
        // A fresh vector for each case, so that a refused block number must leave it empty to
        // match its empty id list.
        std::vector<StringResource> out;
        EXPECT_EQ(DecodeStringBlock(Reader(block), ResourceFormat::Pe, c.Block, 0x0409, out), c.Read) << c.Block;
        std::vector<std::uint16_t> ids;
        for (const StringResource& s : out)
            ids.push_back(s.Id);
        EXPECT_EQ(ids, c.Ids) << c.Block;
    }
}

TEST(ResourceStrings, NeBlocksHaveCountedAnsiStrings) {
    std::vector<StringResource> out;
    ASSERT_TRUE(DecodeStringBlock(Reader(fixtures::NeStringBlock({"", "Caf\xE9", "\x93x\x94"})), ResourceFormat::Ne, 3,
                                  0, out));
    // Block 3 starts at id 32. The empty first string takes 32 without being listed, so the two
    // others are 33 and 34.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Id, 33);
    EXPECT_EQ(out[0].Text, u"Caf\u00E9");
    EXPECT_EQ(out[1].Id, 34);
    EXPECT_EQ(out[1].Text, u"\u201Cx\u201D");
}

// NE forms of the other types, written by hand: standard menus with ANSI texts, accelerators of
// 5 bytes, version blocks without a type word.
void PutAnsi(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

TEST(ResourceMenus, NeMenusHaveAnsiTextsAndNestedPopups) {
    // Four zero bytes of header mark a standard menu, which is why Extended is expected to be
    // false below.
    Bytes b = {0, 0, 0, 0};
    fixtures::PutU16(b, b.size(), 0x0010); // popup
    // A popup has no id word: its text follows the flags directly, and its items come next. The
    // ordinary items below have flags, id and text.
    PutAnsi(b, "&File");
    fixtures::PutU16(b, b.size(), 0x0000);
    fixtures::PutU16(b, b.size(), 100);
    PutAnsi(b, "&Open");
    // The 0x0080 flag ends the level it stands in. Here it closes the popup, so the next item is
    // back at depth 0; on that item it ends the whole menu.
    fixtures::PutU16(b, b.size(), 0x0080); // last item of the popup
    fixtures::PutU16(b, b.size(), 0);
    PutAnsi(b, "");                        // a separator
    fixtures::PutU16(b, b.size(), 0x0080); // the menu's last item
    fixtures::PutU16(b, b.size(), 200);
    PutAnsi(b, "Caf\xE9");
    b.push_back(0xCC); // past the menu's end: not read
    MenuTemplate m;
    ASSERT_TRUE(DecodeMenu(Reader(b), ResourceFormat::Ne, m));
    // The tree comes out as a flat list in file order, with Depth carrying the nesting: 0 for the
    // popup, 1 for its two items, 0 for the last item.
    ASSERT_EQ(m.Items.size(), 4u);
    EXPECT_FALSE(m.Extended);
    EXPECT_TRUE(m.Items[0].Popup);
    EXPECT_EQ(m.Items[0].Text, u"&File");
    EXPECT_EQ(m.Items[1].Depth, 1);
    EXPECT_EQ(m.Items[1].Id, 100u);
    EXPECT_TRUE(m.Items[2].Separator);
    EXPECT_EQ(m.Items[2].Depth, 1);
    EXPECT_EQ(m.Items[3].Depth, 0);
    EXPECT_EQ(m.Items[3].Text, u"Caf\u00E9");
}

TEST(ResourceMenus, PopupsNestedPastTheLimitCutTheMenu) {
    Bytes b = {0, 0, 0, 0};
    // One level more than the limit allows. Each popup is the last of its level, so every further
    // one nests inside the one before it.
    for (std::size_t level = 0; level < MaxResourceNesting + 1; ++level) {
        fixtures::PutU16(b, b.size(), 0x0090); // a popup, the last of its level
        fixtures::PutWide(b, b.size(), u"p");
    }
    MenuTemplate m;
    EXPECT_FALSE(DecodeMenu(Reader(b), ResourceFormat::Pe, m));
    // The data also ends inside the innermost popup, so a false result alone would not show that
    // the limit acted. The count does: the popup beyond the limit is not listed, and the deepest
    // one kept has depth MaxResourceNesting - 1.
    EXPECT_EQ(m.Items.size(), MaxResourceNesting);
    EXPECT_EQ(m.Items.back().Depth, MaxResourceNesting - 1);
}

TEST(ResourceAccelerators, NeEntriesAndATableWithoutItsLastEntry) {
    // Each entry is a flag byte, a key word and a command word. The first has flags 0x09, virtual
    // key (0x01) with Control (0x08), and command 0x64, which is 100. The second has 0x80 among
    // its flags, which marks the last entry.
    const Bytes ne = {0x09, 'O', 0, 0x64, 0, 0x91, 0x70, 0, 0x65, 0};
    std::vector<Accelerator> keys;
    ASSERT_TRUE(DecodeAccelerators(Reader(ne), ResourceFormat::Ne, keys));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].Flags, AcceleratorFlags::VirtualKey | AcceleratorFlags::Control);
    EXPECT_EQ(keys[0].Key, 'O');
    EXPECT_EQ(keys[0].Command, 100);
    EXPECT_EQ(keys[1].Key, 0x70);
    EXPECT_EQ(keys[1].Command, 101);

    // Five bytes are exactly the first entry, which lacks the end flag, so the table is reported
    // as cut although that entry is complete. The vector still holds two keys from the call above;
    // a count of 1 shows that the decoder replaces old contents.
    const Bytes unended(ne.begin(), ne.begin() + 5);
    EXPECT_FALSE(DecodeAccelerators(Reader(unended), ResourceFormat::Ne, keys));
    EXPECT_EQ(keys.size(), 1u);
}

// An NE version block: length, value length, key, padding, value, padding, children.
Bytes NeBlock(const std::string& key, const Bytes& value, const std::vector<Bytes>& children) {
    // Room for the two length words, which are filled in at the end when the sizes are known.
    Bytes b = {0, 0, 0, 0};
    PutAnsi(b, key);
    // Rounds up to a multiple of 4, counted from the block's own start. A finished block is itself
    // a multiple of 4 long, so children appended one after another stay aligned within their
    // parent. For CompanyName, 4 + 12 bytes need no padding, and the value of 10 bytes grows the
    // block from 26 to 28.
    b.resize((b.size() + 3) / 4 * 4, 0);
    b.insert(b.end(), value.begin(), value.end());
    b.resize((b.size() + 3) / 4 * 4, 0);
    for (const Bytes& c : children)
        b.insert(b.end(), c.begin(), c.end());
    // The block's length covers padding and children, whereas the value length counts the value
    // alone, without padding: 28 and 10 for CompanyName.
    fixtures::PutU16(b, 0, static_cast<std::uint16_t>(b.size()));
    fixtures::PutU16(b, 2, static_cast<std::uint16_t>(value.size()));
    return b;
}

Bytes AnsiValue(const std::string& text) {
    Bytes b(text.begin(), text.end());
    // The terminating zero belongs to the value and is counted in its length.
    b.push_back(0);
    return b;
}

TEST(ResourceVersion, NeBlocksHaveAnsiKeysAndValues) {
    // The fixed part is 52 bytes: the signature at 0, the file version at 8 and 12, the product
    // version at 16 and 20. Each version is a high and a low half, so 0x0000000A in the last one
    // is .0.10.
    Bytes fixed(52, 0);
    fixtures::PutU32(fixed, 0, 0xFEEF04BD);
    fixtures::PutU32(fixed, 8, 0x00030001);  // 3.1
    fixtures::PutU32(fixed, 12, 0x00000002); // .0.2
    fixtures::PutU32(fixed, 16, 0x00030001);
    fixtures::PutU32(fixed, 20, 0x0000000A);
    const Bytes version = NeBlock("VS_VERSION_INFO", fixed,
                                  {NeBlock("StringFileInfo", {},
                                           {NeBlock("040904E4", {},
                                                    {NeBlock("CompanyName", AnsiValue("Caf\xE9 Soft"), {}),
                                                     NeBlock("FileVersion", AnsiValue("3.1"), {})})}),
                                   NeBlock("VarFileInfo", {}, {NeBlock("Translation", {0x09, 0x04, 0xE4, 0x04}, {})})});
    VersionInfo v;
    ASSERT_TRUE(DecodeVersion(Reader(version), ResourceFormat::Ne, v));
    ASSERT_TRUE(v.HasFixed);
    EXPECT_EQ(v.FileVersionHigh, 0x00030001u);
    EXPECT_EQ(v.FileVersionLow, 2u);
    EXPECT_EQ(v.ProductVersionLow, 10u);
    ASSERT_EQ(v.Strings.size(), 2u);
    EXPECT_EQ(v.Strings[0].Table, u"040904E4");
    EXPECT_EQ(v.Strings[0].Key, u"CompanyName");
    EXPECT_EQ(v.Strings[0].Value, u"Caf\u00E9 Soft");
    EXPECT_EQ(v.Strings[1].Value, u"3.1");
    // The four bytes 09 04 E4 04 are read as one little-endian value, with the language 0x0409 in
    // the low word and the code page 0x04E4 (1252) in the high word.
    EXPECT_EQ(v.Translations, std::vector<std::uint32_t>{0x04E40409});

    // A block longer than the one it lies in cuts the list there.
    Bytes damaged = version;
    // Only the outer length shrinks. VarFileInfo, the last child, is 36 bytes long but has 28
    // left, and its Translation value would lie at bytes 32 to 35. The fixed value comes earlier
    // and survives. As v is reused, the empty Translations also show that the earlier result is
    // gone.
    fixtures::PutU16(damaged, 0, static_cast<std::uint16_t>(version.size() - 8));
    EXPECT_FALSE(DecodeVersion(Reader(damaged), ResourceFormat::Ne, v));
    EXPECT_TRUE(v.HasFixed);
    EXPECT_TRUE(v.Translations.empty());
}

// What a decoder makes of data, as one comparable text per item.
using Summary = std::vector<std::string>;

// Cuts each UTF-16 unit down to a char, which loses characters outside that range. That is enough
// for comparing summaries, as both sides go through the same conversion.
std::string Narrow(const std::u16string& t) { return std::string(t.begin(), t.end()); }

// Returns the decoder's own verdict on whether the data was complete, and fills out in either
// case, so a cut resource can still be compared. The name matters for string blocks alone, where
// it is the block number that gives the ids.
bool Summarise(std::uint16_t type, std::uint16_t name, const ByteReader& data, Summary& out) {
    out.clear();
    switch (type) {
    case ResourceTypes::String: {
        std::vector<StringResource> strings;
        const bool whole = DecodeStringBlock(data, ResourceFormat::Pe, name, 0, strings);
        for (const StringResource& s : strings)
            out.push_back(std::to_string(s.Id) + Narrow(s.Text));
        return whole;
    }
    case ResourceTypes::Dialog: {
        DialogTemplate d;
        const bool whole = DecodeDialog(data, ResourceFormat::Pe, d);
        for (const DialogControl& c : d.Controls)
            out.push_back(std::to_string(c.Id) + " " + std::to_string(c.X) + " " + Narrow(c.Text.Name));
        return whole;
    }
    case ResourceTypes::Menu: {
        MenuTemplate m;
        const bool whole = DecodeMenu(data, ResourceFormat::Pe, m);
        for (const MenuItem& i : m.Items)
            out.push_back(std::to_string(i.Depth) + " " + std::to_string(i.Id) + " " + Narrow(i.Text));
        return whole;
    }
    case ResourceTypes::Accelerators: {
        std::vector<Accelerator> keys;
        const bool whole = DecodeAccelerators(data, ResourceFormat::Pe, keys);
        for (const Accelerator& a : keys)
            out.push_back(std::to_string(a.Command) + " " + std::to_string(a.Key));
        return whole;
    }
    // Any other type is decoded as version data, so callers must filter the types beforehand.
    default: {
        VersionInfo v;
        const bool whole = DecodeVersion(data, ResourceFormat::Pe, v);
        for (const VersionString& s : v.Strings)
            out.push_back(Narrow(s.Key) + "=" + Narrow(s.Value));
        return whole;
    }
    }
}

// Each resource of the test program, cut at every length: the decoder reads only what it has
// (the sanitizer build shows it), says the resource was cut unless what it read is the whole,
// and keeps items that are a beginning of the whole one's, the last perhaps read in part.
TEST(ResourceDecoders, DataCutAtEveryLengthKeepsWhatItHolds) {
    const std::string path = test::ResourceProgram(false);
    ASSERT_FALSE(path.empty());
    test::LoadedResources r = test::LoadResources(path);
    ASSERT_TRUE(r.Loaded);
    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int decoded = 0;
    for (const ResourceEntry& e : r.Set.Tree.Entries) {
        using namespace ResourceTypes;
        // A named type becomes 0, which is none of the five types below, so the entry is skipped.
        const std::uint16_t type = e.Type.HasName ? 0 : e.Type.Number;
        if (type != String && type != Dialog && type != Menu && type != Accelerators && type != Version) continue;
        ++decoded;
        Summary whole, part;
        // The uncut data must decode completely; its summary is the yardstick for every cut.
        ASSERT_TRUE(Summarise(type, e.Name.Number, ByteReader{file.data() + e.FileOffset, e.Size}, whole));
        // Starts at 0, so empty data is tried too, and stops one byte short of the full size.
        for (std::uint32_t n = 0; n < e.Size; ++n) {
            SCOPED_TRACE("type " + std::to_string(type) + " name " + std::to_string(e.Name.Number) + " cut at " +
                         std::to_string(n));
            // A copy of its own, so that a read past it is a read past a heap block.
            const Bytes cut(file.begin() + e.FileOffset, file.begin() + e.FileOffset + n);
            const bool read = Summarise(type, e.Name.Number, Reader(cut), part);
            // A cut can still count as complete, for instance when nothing but trailing bytes the
            // decoder does not need are gone. Then no item may differ or be missing.
            if (read) {
                EXPECT_EQ(part, whole);
                continue;
            }
            // Has to stop the test on failure, because the loop below indexes whole by positions
            // in part.
            ASSERT_LE(part.size(), whole.size());
            // Leaves out the last item, which may hold a shortened text. Written as i + 1 < size
            // because size() - 1 would wrap around for an empty summary.
            for (std::size_t i = 0; i + 1 < part.size(); ++i)
                EXPECT_EQ(part[i], whole[i]);
        }
    }
    // Without this count the test would pass even if the loop had skipped every resource. It has
    // to change along with the test program's resources.
    EXPECT_EQ(decoded, 11); // 5 string blocks, 2 dialogs, 2 menus, accelerators, version
}

} // namespace
} // namespace zorbix
