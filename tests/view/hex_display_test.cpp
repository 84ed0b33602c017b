// The rows of the hex displays, the code display's block for a top line in every kind of listing,
// and the data display over NE data segments.
#include <gtest/gtest.h>

#include "fixtures/ne_builder.h"
#include "fixtures/pe_builder.h"
#include "support/load_helper.h"
#include "support/temp_dir.h"
#include "view/hex_code_display.h"
#include "view/hex_data_display.h"
#include "view/hex_rows.h"

namespace zorbix {
namespace {

using fixtures::Bytes;

// These tests follow bytes from a file to the text of the hex displays. HexRowCharacter and
// BuildHexRows are checked alone, then whole images made by the fixtures are loaded and refreshed.
// The code display takes its address from the start of a listing line, while the data display goes
// by pages and segments that StartHexDataPages sets up and the buttons change. Both keep their
// rows and their read counter in one HexState. The byte patterns are chosen so that a wrong file
// position shows up as a wrong first byte.
TEST(HexRows, CharactersFrom20To7DShowAsThemselvesAndTheRestAsDots) {
    const std::pair<std::uint8_t, char> cases[] = {
        {0x00, '.'}, {0x1F, '.'}, {0x20, ' '}, {0x41, 'A'}, {0x7D, '}'},
        {0x7E, '.'}, {0x7F, '.'}, {0x80, '.'}, {0xFF, '.'},
    };
    for (const auto& [byte, shown] : cases)
        EXPECT_EQ(HexRowCharacter(byte), shown) << int(byte);
}

TEST(HexRows, RowFormatsOfWholeEightByteRowsInEachAddressKind) {
    const Bytes bytes = {0x1F, 0x20, 0x7D, 0x7E, 0x7F, 0xFF, 0x41, 0x00, 0x61,
                         0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69}; // a last partial row
    struct Case {
        const char* Name;
        CodeAddress First;
        HexRowStyle Style;
        const char* Rows[2];
    };
    // The first addresses are picked for what the second row does with them. 14000FFF8 plus 8
    // carries into the next digit group and gives 140010000, and 001A plus 8 gives 0022. Segment
    // 12 prints as 0012, so segment numbers are decimal while offsets are hexadecimal.
    const Case cases[] = {
        {"code, 32-bit",
         FlatAddress(ListingKind::Flat32, 0x401000),
         HexRowStyle::Code,
         {":00401000    1F 20 7D 7E 7F FF 41 00   . }...A.", ":00401008    61 62 63 64 65 66 67 68   abcdefgh"}},
        {"code, 64-bit",
         FlatAddress(ListingKind::Flat64, 0x14000FFF8),
         HexRowStyle::Code,
         {":000000014000FFF8    1F 20 7D 7E 7F FF 41 00   . }...A.",
          ":0000000140010000    61 62 63 64 65 66 67 68   abcdefgh"}},
        {"code, 16-bit",
         SegmentAddress(2, 0x1A),
         HexRowStyle::Code,
         {":0002.001A    1F 20 7D 7E 7F FF 41 00   . }...A.", ":0002.0022    61 62 63 64 65 66 67 68   abcdefgh"}},
        {"data",
         FlatAddress(ListingKind::Flat32, 0x402000),
         HexRowStyle::Data,
         {":00402000 1F 20 7D 7E 7F FF 41 00  . }...A.", ":00402008 61 62 63 64 65 66 67 68  abcdefgh"}},
        {"data, NE",
         SegmentAddress(12, 0x2000),
         HexRowStyle::Data,
         {":0012.2000 1F 20 7D 7E 7F FF 41 00  . }...A.", ":0012.2008 61 62 63 64 65 66 67 68  abcdefgh"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // Three old rows against two new ones: the builder has to replace the whole list, or the
        // third would survive. The seventeenth byte, 69h, must not produce a row either, because
        // only whole rows of eight are made.
        std::vector<std::string> rows = {"left from before", "and more", "and a third"};
        BuildHexRows(rows, bytes, k.First, k.Style);
        EXPECT_EQ(rows, (std::vector<std::string>{k.Rows[0], k.Rows[1]}));
    }
}

// A PE image with two code objects: .text at 00401000 (0x200 bytes) and CODE2 at 00403000 (0x10
// bytes), each byte a one-byte instruction 40h + its place modulo 32.
Bytes Pattern(std::size_t size, std::uint8_t first = 0x40) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(first + i % 32);
    return b;
}

fixtures::PeImage TwoCodeObjects() {
    fixtures::PeImage image;
    image.EntryPointRva = 0x1000;
    image.Sections.push_back({".text", 0x1000, fixtures::PeCode, Pattern(0x200)});
    // Starting at 50h tells these bytes from the start of .text. The pattern of .text ends with
    // 5Fh, as 1FFh modulo 32 is 31, so the step from one object to the other can be seen in a row.
    image.Sections.push_back({"CODE2", 0x3000, fixtures::PeCode, Pattern(0x10, 0x50), 0, 0x10});
    image.Sections.push_back({".data", 0x4000, fixtures::PeData, Bytes(16, 0x33)});
    image.Sections.push_back({".rsrc", 0x5000, fixtures::PeData, Bytes(0x800, 0)}); // 2,560 bytes from the code on
    return image;
}

// The first row of the code display for a top line, or what the refresh said instead.
std::string FirstRow(DisassemblyState& s, std::string_view top, std::size_t* rows = nullptr) {
    // The state remembers the address last shown, and a refresh for that same address returns
    // Unchanged. Forgetting it first makes each call build its rows anew.
    s.Hex.HexCodeShownAddress.reset();
    const HexRefresh r = RefreshHexCode(s.Hex, s.Image, s.Walk, s.Input, top);
    // The count is stored before the result is looked at, so after a refusal it tells what the
    // content still holds, not what the refused line would have given.
    if (rows) *rows = s.Hex.CodeContent.Rows.size();
    if (r != HexRefresh::Shown) return r == HexRefresh::Kept ? "kept" : "unchanged";
    return s.Hex.CodeContent.Rows.front();
}

TEST(HexCodeDisplay, ThirtyTwoBitAddressesInBothCodeObjectsAndNoneOutside) {
    test::TempDir dir;
    test::ScriptedHost host;
    test::LoadResult load = test::LoadFile(dir.Write("two.exe", fixtures::BuildPe(TwoCodeObjects())), host);
    ASSERT_TRUE(load.Loaded);
    DisassemblyState& s = *load.State;
    ASSERT_TRUE(s.Image.HasSecondCodeObject);
    std::size_t rows = 0;
    EXPECT_EQ(FirstRow(s, ":00401000 40  inc eax", &rows), ":00401000    40 41 42 43 44 45 46 47   @ABCDEFG");
    // 2,560 bytes at eight a row make 320 rows. That is more than the 200h bytes of .text, so the
    // block runs on into the sections stored after it.
    EXPECT_EQ(rows, 320u); // 2,560 bytes
    // The address need not be a multiple of eight, since rows start at exactly the top line's
    // address. Offset 21h is 33, and 33 modulo 32 is 1, which gives 41h.
    EXPECT_EQ(FirstRow(s, ":00401021 41"), ":00401021    41 42 43 44 45 46 47 48   ABCDEFGH");
    // Near the end of the first object the bytes that follow it in the file: CODE2's.
    EXPECT_EQ(FirstRow(s, ":004011FC 5C"), ":004011FC    5C 5D 5E 5F 50 51 52 53   \\]^_PQRS");
    EXPECT_EQ(FirstRow(s, ":00403000 50"), ":00403000    50 51 52 53 54 55 56 57   PQRSTUVW");
    const struct {
        const char* Top;
        const char* Why;
    } outside[] = {
        {":00400FFF", "below the code"},
        {":00000000", "far below: no wrap into the code"},
        {":00402000", "between the objects"},
        {":00403011", "past the walked code"},
        {":FFFFFFFF    End Of Listing", "the trailer"},
    };
    // An address outside the code has to be refused before anything is read, so the counter must
    // stand still over all five lines.
    const std::uint32_t reads = s.Hex.BlocksRead;
    for (const auto& k : outside)
        EXPECT_EQ(FirstRow(s, k.Top), "kept") << k.Why;
    EXPECT_EQ(s.Hex.BlocksRead, reads);
    // The display reads into its own buffer: the view's stays as it was.
    std::fill(s.Input.FileBuffer.begin(), s.Input.FileBuffer.end(), 0xAB);
    FirstRow(s, ":00401000");
    // Every byte still being ABh shows that the refresh wrote nothing into this buffer.
    EXPECT_EQ(std::count(s.Input.FileBuffer.begin(), s.Input.FileBuffer.end(), 0xAB),
              static_cast<std::ptrdiff_t>(s.Input.FileBuffer.size()));
    ReleaseAll(s);
}

TEST(HexDisplays, SixtyFourBitListingsShowTheirSixteenDigitAddresses) {
    fixtures::PeImage image = TwoCodeObjects();
    image.Pe32Plus = true;
    image.ImageBase = 0x140000000;
    test::TempDir dir;
    test::ScriptedHost host;
    test::LoadResult load = test::LoadFile(dir.Write("two64.exe", fixtures::BuildPe(image)), host);
    ASSERT_TRUE(load.Loaded);
    DisassemblyState& s = *load.State;
    EXPECT_EQ(FirstRow(s, ":0000000140001000 40  rex"), ":0000000140001000    40 41 42 43 44 45 46 47   @ABCDEFG");
    EXPECT_EQ(FirstRow(s, ":0000000140003000 50"), ":0000000140003000    50 51 52 53 54 55 56 57   PQRSTUVW");
    // The base is taken off before the address is placed: an RVA as address lies far below it.
    EXPECT_EQ(FirstRow(s, ":0000000000001000"), "kept");
    EXPECT_EQ(FirstRow(s, ":FFFFFFFFFFFFFFFF    End Of Listing"), "kept");
    // The pages have to be started before the first refresh, as this is what chooses the place the
    // data display opens at.
    StartHexDataPages(s.Hex, s.Image);
    RefreshHexData(s.Hex, s.Image, s.Input);
    ASSERT_FALSE(s.Hex.DataContent.Rows.empty());
    // The row comes from .data at RVA 4000h, filled with 33h, the character 3. Data rows have
    // narrower gaps than code rows, as in the format cases above.
    EXPECT_EQ(s.Hex.DataContent.Rows.front(), ":0000000140004000 33 33 33 33 33 33 33 33  33333333");
    ReleaseAll(s);
}

TEST(HexCodeDisplay, NeSegmentsByTheirTableAndTheSegmentCountsInTheAddress) {
    test::TempDir dir;
    test::ScriptedHost host;
    const fixtures::NeBytes ne = fixtures::BuildNe(fixtures::SampleNe());
    test::LoadResult load = test::LoadFile(dir.Write("sample.exe", {ne.begin(), ne.end()}), host);
    ASSERT_TRUE(load.Loaded);
    DisassemblyState& s = *load.State;
    std::size_t rows = 0;
    EXPECT_EQ(FirstRow(s, ":0001.0000 55", &rows), ":0001.0000    55 8B EC 1E B8 FF FF 8E   U.......");
    // Rows stop at the end of the segment here, 40h bytes making eight rows, unlike the PE case,
    // where the block runs past the object.
    EXPECT_EQ(rows, 8u); // the 0x40 bytes of CSEG001
    // 12 bytes left in CSEG002: one whole row.
    EXPECT_EQ(FirstRow(s, ":0002.0010 9A", &rows), ":0002.0010    9A FF FF 00 00 CB 90 90   ........");
    EXPECT_EQ(rows, 1u);
    // The segment is 1Ch bytes long. From 0010 that leaves 12 bytes, enough for one row of eight,
    // and from 0018 only 4.
    EXPECT_EQ(FirstRow(s, ":0002.0018 B8"), "kept"); // 4 bytes: no whole row
    EXPECT_EQ(FirstRow(s, ":0002.001D"), "kept");    // past the segment
    EXPECT_EQ(FirstRow(s, ":0004.0000"), "kept");    // past the segments
    EXPECT_EQ(FirstRow(s, ":0000.0000"), "kept");

    // The same offset in another segment is another address.
    s.Hex.HexCodeShownAddress.reset();
    EXPECT_EQ(RefreshHexCode(s.Hex, s.Image, s.Walk, s.Input, ":0001.0010"), HexRefresh::Shown);
    EXPECT_EQ(RefreshHexCode(s.Hex, s.Image, s.Walk, s.Input, ":0001.0010"), HexRefresh::Unchanged);
    EXPECT_EQ(RefreshHexCode(s.Hex, s.Image, s.Walk, s.Input, ":0002.0010"), HexRefresh::Shown);
    ReleaseAll(s);
}

TEST(HexCodeDisplay, RawSixteenBitCodeCountsFromItsStartOffset) {
    test::TempDir dir;
    // If the start offset were not added to the file position, the first rows would show EEh in
    // place of the pattern.
    Bytes file(0x20, 0xEE); // before the start offset
    const Bytes code = Pattern(0x18000);
    file.insert(file.end(), code.begin(), code.end());
    InputData in;
    ASSERT_TRUE(OpenInputFile(in, dir.Write("code.bin", file)));
    ImageTables image;
    // No loader runs in this test. The tables are filled in by hand, and the walk state stays as
    // constructed.
    image.Is16BitBinary = true;
    image.CodeFileOffset = 0x20;
    image.RawImageSize = 0x18000; // segments of 65,535 and 0x8000 bytes
    WalkState walk;
    HexState hex;
    auto first = [&](std::string_view top) {
        hex.HexCodeShownAddress.reset();
        return RefreshHexCode(hex, image, walk, in, top) == HexRefresh::Shown ? hex.CodeContent.Rows.front() : "kept";
    };
    EXPECT_EQ(first(":0001.0000"), ":0001.0000    40 41 42 43 44 45 46 47   @ABCDEFG");
    EXPECT_EQ(first(":0002.0004"), ":0002.0004    44 45 46 47 48 49 4A 4B   DEFGHIJK"); // 0x10004 into the code
    // A segment holds 65,535 bytes: 15 left give one row, 7 none.
    EXPECT_EQ(first(":0001.FFF0"), ":0001.FFF0    50 51 52 53 54 55 56 57   PQRSTUVW");
    // From FFF0 to the segment's end at FFFF are 15 bytes, so the second row would be one byte
    // short and is left out.
    EXPECT_EQ(hex.CodeContent.Rows.size(), 1u);
    EXPECT_EQ(first(":0001.FFF8"), "kept");
    EXPECT_EQ(first(":0003.0000"), "kept");
    // A COM file's code starts at offset 0100.
    image.IsComFile = true;
    // The start offset is taken off the address before the file position is formed: 0108 less 0100
    // is 8, and the pattern holds 48h there. 00FF lies below the start and is refused.
    image.CodeRva = 0x100;
    EXPECT_EQ(first(":0001.0108"), ":0001.0108    48 49 4A 4B 4C 4D 4E 4F   HIJKLMNO");
    EXPECT_EQ(first(":0001.00FF"), "kept");
}

// An NE image with a code segment and two data segments, 0x10 and 0x2100 bytes long.
fixtures::NeImage TwoDataSegments() {
    fixtures::NeImage image;
    image.Segments.push_back({fixtures::NeCode, Bytes(0x100, 0x90)}); // nops: the file passes the table check
    image.Segments.push_back({fixtures::NeData, Bytes(0x10, 0x11)});
    image.Segments.push_back({fixtures::NeData, Pattern(0x2100, 0x20)});
    image.ResidentNames = {{"TWODATA", 0}};
    image.NonresidentNames = {{"Two data segments", 0}};
    return image;
}

TEST(HexDataDisplay, NeFilesStartAtTheLastDataSegmentAndStepThroughThem) {
    test::TempDir dir;
    test::ScriptedHost host;
    const fixtures::NeBytes ne = fixtures::BuildNe(TwoDataSegments());
    test::LoadResult load = test::LoadFile(dir.Write("two.exe", {ne.begin(), ne.end()}), host);
    ASSERT_TRUE(load.Loaded);
    DisassemblyState& s = *load.State;
    ASSERT_EQ(s.Image.DataSegmentCount, 2u);
    HexState& hex = s.Hex;
    StartHexDataPages(hex, s.Image);
    RefreshHexData(hex, s.Image, s.Input);
    // A reference, so the checks below see what each later refresh puts into the content.
    const HexWindowContent& shown = hex.DataContent;
    // The display opens at the last data segment, number 3. 2100h is 8,448 bytes and a page holds
    // 1,024 rows of eight, or 8,192 bytes, so 256 bytes are left for a second page of 32 rows.
    EXPECT_EQ(shown.Caption, "Data Seg 3 Size = 8448 Bytes,  Page 1 of 2");
    // The first character is 20h, a space, which is why three spaces stand before the exclamation
    // mark instead of the usual two.
    EXPECT_EQ(shown.Rows.front(), ":0003.0000 20 21 22 23 24 25 26 27   !\"#$%&'");
    EXPECT_EQ(shown.Rows.size(), 1024u);
    EXPECT_TRUE(shown.SegmentBack);
    EXPECT_FALSE(shown.SegmentForward);
    EXPECT_FALSE(PressHexDataButton(hex, s.Image, HexButton::SegmentForward));
    EXPECT_FALSE(FollowHexDataButtons(hex, s.Image, s.Input)); // nothing asked for

    // A button works in two steps: the press returns whether there is anywhere to go, and the
    // follow call then carries out the request and renews the content. After a refused press, as
    // above, the follow call has nothing to do and returns false.
    EXPECT_TRUE(PressHexDataButton(hex, s.Image, HexButton::PageForward));
    EXPECT_TRUE(FollowHexDataButtons(hex, s.Image, s.Input));
    EXPECT_EQ(shown.Caption, "Data Seg 3 Size = 8448 Bytes,  Page 2 of 2");
    EXPECT_EQ(shown.Rows.front(), ":0003.2000 20 21 22 23 24 25 26 27   !\"#$%&'");
    EXPECT_EQ(shown.Rows.size(), 32u);

    // The previous segment, from its first page.
    EXPECT_TRUE(PressHexDataButton(hex, s.Image, HexButton::SegmentBack));
    EXPECT_TRUE(FollowHexDataButtons(hex, s.Image, s.Input));
    EXPECT_EQ(shown.Caption, "Data Seg 2 Size = 16 Bytes,  Page 1 of 1");
    EXPECT_EQ(shown.Rows, (std::vector<std::string>{":0002.0000 11 11 11 11 11 11 11 11  ........",
                                                    ":0002.0008 11 11 11 11 11 11 11 11  ........"}));
    EXPECT_FALSE(shown.SegmentBack);
    EXPECT_TRUE(shown.SegmentForward);
    EXPECT_FALSE(PressHexDataButton(hex, s.Image, HexButton::SegmentBack));
    // The refused press must leave the index as it was, still on segment 2.
    EXPECT_EQ(hex.DataSegmentIndex, 1u);
    ReleaseAll(s);
}

TEST(HexDataDisplay, AnNeFileWithoutDataSegmentsShowsOneRowOfZerosAndReadsNothing) {
    test::TempDir dir;
    test::ScriptedHost host;
    fixtures::NeImage image = TwoDataSegments();
    // Only the code segment is kept, so the file still loads but the data display has nothing to
    // open.
    image.Segments.resize(1);
    const fixtures::NeBytes ne = fixtures::BuildNe(image);
    test::LoadResult load = test::LoadFile(dir.Write("code.exe", {ne.begin(), ne.end()}), host);
    ASSERT_TRUE(load.Loaded) << testing::PrintToString(host.MessageLines());
    DisassemblyState& s = *load.State;
    HexState& hex = s.Hex;
    StartHexDataPages(hex, s.Image);
    RefreshHexData(hex, s.Image, s.Input);
    EXPECT_EQ(hex.DataContent.Caption, "Data Seg 0 Size = 0 Bytes,  Page 1 of 1");
    // An empty display still has one row and one page, so code that takes the first row finds one.
    EXPECT_EQ(hex.DataContent.Rows, std::vector<std::string>{":0000.0000 00 00 00 00 00 00 00 00  ........"});
    EXPECT_FALSE(hex.DataContent.SegmentBack || hex.DataContent.SegmentForward || hex.DataContent.PageBack ||
                 hex.DataContent.PageForward);
    for (HexButton b : {HexButton::SegmentBack, HexButton::SegmentForward, HexButton::PageBack, HexButton::PageForward})
        EXPECT_FALSE(PressHexDataButton(hex, s.Image, b));
    EXPECT_EQ(hex.DataSegmentIndex, 0u);
    EXPECT_FALSE(FollowHexDataButtons(hex, s.Image, s.Input));
    // The zeros are made up and not taken from the file, so no block may have been read, not even
    // after the refused presses.
    EXPECT_EQ(hex.BlocksRead, 0u);
    ReleaseAll(s);
}

} // namespace
} // namespace zorbix
