// The body of 32-bit listings: line layout, zero filler, string data references, exports,
// import references, the entry point, the second code object, the trailer and early stops.
#include <gtest/gtest.h>

#include "listing/listing_store.h"
#include "listing/walk_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeImage;
using test::CodeLine;

// An empty line as the listing has it between blocks. The trailer's lines hold one space instead,
// so the two never compare equal.
const std::string Blank;
const std::string EntryBanner = "//******************** Program Entry Point ********";
const std::string Separator = "                                  |";

// Code at 0x401000 whose object holds exactly these bytes; the entry point lies elsewhere.
PeImage ExactCode(const Bytes& code, std::uint32_t entryRva = 0x1800) {
    PeImage image = test::CodeImage(code, entryRva);
    // Cutting the raw size to the code's own length keeps zero filler from following it, so a test
    // can compare the whole body and not just its start.
    image.Sections[0].RawSize = static_cast<std::uint32_t>(code.size());
    return image;
}

// Five bytes make four instructions, with the entry point on the nop at 0x401003, so the banner
// has to split the body. The two blanks at the end belong to the ret, which is followed by two
// blank lines wherever it stands.
TEST(CodeWalk32, LaysOutInstructionLinesAndEndsWithTheTrailer) {
    auto w = test::WalkPe(ExactCode({0x55, 0x8B, 0xEC, 0x90, 0xC3}, 0x1003));
    ASSERT_TRUE(w->Result.Loaded);
    EXPECT_EQ(w->Code(), (std::vector<std::string>{CodeLine(0x401000, "55", "push ebp"),
                                                   CodeLine(0x401001, "8BEC", "mov ebp, esp"), Blank, EntryBanner,
                                                   CodeLine(0x401003, "90", "nop"), CodeLine(0x401004, "C3", "ret"),
                                                   Blank, Blank}));
    // The text starts at column 34: ":00401003 90" is padded to 33 characters and one space
    // follows.
    EXPECT_EQ(w->Lines[w->Find(EntryBanner) + 1].find("nop"), 34u);
    EXPECT_TRUE(w->S().Listing.EntryPointLineKnown);
    // The recorded entry line is the index of the banner, not of the instruction below it.
    EXPECT_EQ(w->S().Listing.EntryPointLine, static_cast<std::uint32_t>(w->Find(EntryBanner)));

    // Within LineCount: 100 space lines, the end line, one space line; 98 more beyond it.
    const std::vector<std::string>& lines = w->Lines;
    ASSERT_GE(lines.size(), 102u);
    EXPECT_EQ(lines[lines.size() - 2], ":FFFFFFFF    End Of Listing");
    EXPECT_EQ(lines.back(), " ");
    // The last 102 lines are 100 spaces, the end line and one more space, which makes 101 lines
    // equal to " ".
    EXPECT_EQ(std::count(lines.end() - 102, lines.end(), " "), 101);
    DisassemblyState& s = w->S();
    // The 98 spare lines are stored but not counted in LineCount, so the last one has to be read
    // from the store by its index, LineCount + 97.
    EXPECT_EQ(s.Listing.LinesStored, s.Listing.LineCount + 98);
    EXPECT_EQ(test::LineText(s.Listing, s.Listing.LineCount + 97), " ");
    EXPECT_TRUE(s.Listing.ListingUnsaved);
    // The end address is that of the ret, the last byte of the code, and not the address after it.
    EXPECT_EQ(s.Listing.WalkEndAddress, 0x401004u);
    EXPECT_EQ(s.Walk.CodeStartAddress, 0x401000u);
}

TEST(CodeWalk32, LongInstructionsPushTheirTextRight) {
    // One prefix: 11 bytes, text at column 34. Two prefixes: 12 bytes, one column further.
    const Bytes eleven = {0x2E, 0xC7, 0x05, 0x00, 0x20, 0x40, 0x00, 0x01, 0x00, 0x00, 0x00};
    Bytes twelve = eleven;
    twelve.insert(twelve.begin(), 0x26);
    Bytes code = eleven;
    code.insert(code.end(), twelve.begin(), twelve.end());
    auto w = test::WalkPe(ExactCode(code));
    std::vector<std::string> body = w->Code();
    ASSERT_GE(body.size(), 2u);
    // Address and space take 10 characters and 11 bytes take 22, so the hex ends at 32 and padding
    // still brings the text to column 34. With 12 bytes the hex ends at 34, past the padding, and
    // after the single space the text stands at 35.
    EXPECT_EQ(body[0].substr(0, 35), ":00401000 2EC7050020400001000000  m");
    EXPECT_EQ(body[1].substr(0, 36), ":0040100B 262EC7050020400001000000 m");
}

// Expected is the complete body, so it also lists the blank lines that follow a return or a filler
// block at the very end.
struct ZeroCase {
    const char* Name;
    Bytes Code;
    std::uint32_t EntryRva;
    std::vector<std::string> Expected;
};

// A zero byte is also the opcode of an add, so its neighbours decide how it is listed. It is
// filler after a return, before push ebp / mov ebp, esp, before the entry point and in a run up to
// the end of the code; in 00 C0 it is the instruction add al, al.
TEST(CodeWalk32, ZeroBytesBecomeFillerOrCode) {
    const std::string ten = "00000000000000000000";
    const ZeroCase cases[] = {
        {"two zeros after a return",
         {0xC3, 0x00, 0x00, 0xC3},
         0x1800,
         {CodeLine(0x401000, "C3", "ret"), Blank, Blank, CodeLine(0x401001, "0000", "db 2 DUP(0)"), Blank, Blank,
          CodeLine(0x401003, "C3", "ret"), Blank, Blank}},
        {"a zero before a frame prologue",
         {0x90, 0x00, 0x55, 0x8B, 0xEC},
         0x1800,
         {CodeLine(0x401000, "90", "nop"), CodeLine(0x401001, "00", "db 0"), Blank, Blank,
          CodeLine(0x401002, "55", "push ebp"), CodeLine(0x401003, "8BEC", "mov ebp, esp")}},
        {"a zero outside filler is code",
         {0x90, 0x00, 0xC0},
         0x1800,
         {CodeLine(0x401000, "90", "nop"), CodeLine(0x401001, "00C0", "add al, al")}},
        {"a zero before the entry point",
         {0x90, 0x00, 0x90},
         0x1002,
         {CodeLine(0x401000, "90", "nop"), CodeLine(0x401001, "00", "db 0"), Blank, Blank, Blank, EntryBanner,
          CodeLine(0x401002, "90", "nop")}},
        {"a long zero area between returns",
         [] {
             // 27 bytes with a return at each end leave 25 zeros, listed as rows of 10, 10 and 5.
             // The rows start at 0x401001, 0x40100B and 0x401015, and the last return is at
             // 0x401000 + 26 = 0x40101A. The last row pads its count to two places, unlike the
             // count of a short run.
             Bytes b(27, 0);
             b.front() = 0xC3;
             b.back() = 0xC3;
             return b;
         }(),
         0x1800,
         {CodeLine(0x401000, "C3", "ret"), Blank, Blank, CodeLine(0x401001, ten, "db 10 DUP(0)"),
          CodeLine(0x40100B, ten, "db 10 DUP(0)"), CodeLine(0x401015, "0000000000", "db  5 DUP(0)"), Blank, Blank,
          CodeLine(0x40101A, "C3", "ret"), Blank, Blank}},
        {"code ending in zeros",
         [] {
             // One nop and 23 zeros: rows of 10, 10 and 3, with no instruction after them to end
             // the run.
             Bytes b(24, 0);
             b.front() = 0x90;
             return b;
         }(),
         0x1800,
         {CodeLine(0x401000, "90", "nop"), CodeLine(0x401001, ten, "db 10 DUP(0)"),
          CodeLine(0x40100B, ten, "db 10 DUP(0)"), CodeLine(0x401015, "000000", "db  3 DUP(0)"), Blank, Blank}},
    };
    for (const ZeroCase& c : cases) {
        auto w = test::WalkPe(ExactCode(c.Code, c.EntryRva));
        EXPECT_EQ(w->Code(), c.Expected) << c.Name;
    }
}

// .text at 0x1000 with the code (zero filler after it), .data at 0x2000 with the texts.
std::unique_ptr<test::WalkedFile> WalkWithData(const Bytes& code, const Bytes& data) {
    // The raw size is left as CodeImage sets it, so the body goes on past the pushes and callers
    // compare only its start.
    PeImage image = test::CodeImage(code, 0x1800);
    image.Sections.push_back({".data", 0x2000, fixtures::PeData, data});
    return test::WalkPe(image);
}

// Encodes push with a 32-bit operand, low byte first: 0x402001 becomes 68 01 20 40 00.
Bytes Push(std::uint32_t v) {
    return {0x68, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Gives the bytes of Push(v) as the listing prints them, in memory order: 0x402001 becomes
// "6801204000".
std::string PushHex(std::uint32_t v) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "68%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return hex;
}

TEST(CodeWalk32, PushesOfTextAddressesGetStringReferences) {
    // The leading zero puts a zero byte before the first text and also serves as the target at
    // 0x402000 that must get no reference.
    Bytes data = {0};
    // Appends a zero-terminated text and returns its address. The size is taken before the insert:
    // the first text is at offset 1, the second at 1 + 13 = 0x0E, the third at 14 + 121 = 0x87 and
    // the fourth at 135 + 96 = 0xE7, which gives the operands expected below.
    auto add = [&](const std::string& text) {
        std::uint32_t at = static_cast<std::uint32_t>(data.size());
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        return 0x402000 + at;
    };
    const std::uint32_t hello = add("Hello, world");
    // 120 characters without a space are cut into rows of 46, 46 and 28.
    const std::uint32_t longText = add(std::string(120, 'a'));
    // A space within reach ends the row early: the first row stops after 34 letters and the space,
    // and the 60 letters left fill rows of 46 and 14.
    const std::uint32_t spaced = add(std::string(34, 'b') + " " + std::string(60, 'c'));
    const std::uint32_t thirty = add(std::string(30, 'd'));
    Bytes code;
    // Each push takes five bytes, so the seven instructions stand at 0x401000, 0x401005 and so on
    // up to 0x40101E.
    for (std::uint32_t v : {hello, hello + 2, longText, spaced, thirty, 0x402000u, 0x403000u}) {
        Bytes p = Push(v);
        code.insert(code.end(), p.begin(), p.end());
    }
    auto w = WalkWithData(code, data);
    const std::string ref = "* Possible StringData Ref from Data Obj ->\"";
    const std::string more(40, ' ');
    std::vector<std::string> expected = {
        Blank,
        ref + "Hello, world\"",
        Separator,
        CodeLine(0x401000, PushHex(hello), "push 00402001"),
        // into the middle of a text: no reference
        CodeLine(0x401005, PushHex(hello + 2), "push 00402003"),
        Blank,
        ref + std::string(46, 'a') + "\"",
        more + "->\"" + std::string(46, 'a') + "\"",
        more + "->\"" + std::string(28, 'a') + "\"",
        Separator,
        CodeLine(0x40100A, PushHex(longText), "push 0040200E"),
        Blank,
        ref + std::string(34, 'b') + " \"",
        more + "->\"" + std::string(46, 'c') + "\"",
        more + "->\"" + std::string(14, 'c') + "\"",
        Separator,
        CodeLine(0x40100F, PushHex(spaced), "push 00402087"),
        Blank,
        ref + std::string(30, 'd') + "\"",
        Separator,
        CodeLine(0x401014, PushHex(thirty), "push 004020E7"),
        // a zero byte and an address outside the data object: no reference
        CodeLine(0x401019, PushHex(0x402000), "push 00402000"),
        CodeLine(0x40101E, PushHex(0x403000), "push 00403000"),
    };
    std::vector<std::string> body = w->Code();
    ASSERT_GE(body.size(), expected.size());
    // What follows the seven pushes comes from the filler behind the code and is not under test
    // here.
    body.resize(expected.size());
    EXPECT_EQ(body, expected);

    DisassemblyState& s = w->S();
    // References are counted by block, not by row: four texts were referenced, although two of
    // them take three rows each.
    ASSERT_EQ(s.Strings.StringRefCount, 4u);
    EXPECT_STREQ(s.Strings.StringPool.data() + s.Strings.StringOffsets[0], "\"Hello, world\"");
    // For a text of several rows the pool keeps only the first row, in quotes.
    EXPECT_STREQ(s.Strings.StringPool.data() + s.Strings.StringOffsets[1],
                 ("\"" + std::string(46, 'a') + "\"").c_str());
    // Every line of a reference block carries the string mark; the code line does not.
    const std::uint32_t first = static_cast<std::uint32_t>(w->Find(ref + "Hello, world\""));
    EXPECT_EQ(s.Listing.LineIndex[first] & StringRefMark, StringRefMark);
    EXPECT_EQ(s.Listing.LineIndex[first + 1] & StringRefMark, StringRefMark);
    EXPECT_EQ(s.Listing.LineIndex[first + 2] & StringRefMark, 0u);
    EXPECT_EQ(s.Listing.LineIndex[first - 1] & StringRefMark, 0u);
}

TEST(CodeWalk32, ATextAtTheFirstByteOfTheBufferIsTestedWithoutTheByteBefore) {
    // The pushed address is the code object's own first byte, inside a "data" object that is
    // the code object itself: p = 0.
    PeImage image = ExactCode({0x41, 0x42, 0x43, 0xC3, 0x68, 0x00, 0x10, 0x40, 0x00});
    auto w = test::WalkPe(image);
    EXPECT_NE(w->Find("* Possible StringData Ref from Data Obj ->\"ABC\""), -1);
}

// Keeps the import layout beside the image because code that uses a slot needs its address. Tests
// therefore build the fixture with empty code, ask Slot for the addresses, patch them into the
// bytes and only then set the section data.
struct ImportFixture {
    PeImage Image;
    // Address table entries are four bytes wide, so Slot(0, 1) lies four bytes above Slot(0, 0).
    // The result is a full address with the image base 0x400000 added, as an instruction holds it.
    std::uint32_t Slot(int module, int function) const {
        return 0x400000 + Imports.AddressTableRvas[module] + 4 * function;
    }
    fixtures::PeImportData Imports;
};

// Code is always section 0. A nonzero secondCodeRva inserts CODE2 as section 1, ahead of .idata at
// 0x5000 and .data at 0x6000, so it has to lie below 0x5000 to keep the sections in address order.
ImportFixture WithImports(Bytes code, std::uint32_t secondCodeRva = 0) {
    ImportFixture f;
    f.Imports = fixtures::BuildImports(0x5000, {{"KERNEL32.dll", {{"ExitProcess", 0x5}, {"GetTickCount", 0x1A2}}},
                                                {"USER32.dll", {{"MessageBoxA", 0x7}}}});
    f.Image = test::CodeImage(code, 0x1800);
    if (secondCodeRva != 0) f.Image.Sections.push_back({"CODE2", secondCodeRva, fixtures::PeCode, {}});
    f.Image.Sections.push_back({".idata", 0x5000, fixtures::PeData, f.Imports.Data});
    f.Image.Sections.push_back({".data", 0x6000, fixtures::PeData, Bytes(16, 0)});
    f.Image.ImportDirectoryRva = f.Imports.DirectoryRva;
    f.Image.ImportDirectorySize = f.Imports.DirectorySize;
    return f;
}

void PutDword(Bytes& b, std::size_t at, std::uint32_t v) { fixtures::PutU32(b, at, v); }

TEST(CodeWalk32, CallsAndJumpsThroughImportSlotsAndThunksAreAnnotated) {
    ImportFixture f = WithImports({});
    Bytes code = {0xFF, 0x15, 0,    0,    0,    0, // call [ExitProcess]
                  0xFF, 0x25, 0,    0,    0,    0, // jmp [GetTickCount]: a thunk
                  0xE8, 0xF5, 0xFF, 0xFF, 0xFF,    // call the thunk
                  0xE8, 0xEA, 0xFF, 0xFF, 0xFF,    // call offset 0: no thunk there
                  0xFF, 0xD0,                      // call eax
                  0xFF, 0x15, 0,    0,    0,    0, // call through an unknown slot
                  0xC3};
    // The operand offsets follow from the instruction lengths: the first call starts at 0, the
    // jump at 6 and the last call at 24, each with two opcode bytes before its address.
    PutDword(code, 2, f.Slot(0, 0));
    PutDword(code, 8, f.Slot(0, 1));
    PutDword(code, 26, 0x00405FF0);
    f.Image.Sections[0].Data = code;
    f.Image.Sections[0].RawSize = static_cast<std::uint32_t>(code.size());
    auto w = test::WalkPe(f.Image);
    std::vector<std::string> body = w->Code();
    const std::string exitRef = "* Reference To: ExitProcess, Ord:0005h in KERNEL32.dll";
    const std::string tickRef = "* Reference To: GetTickCount, Ord:01A2h in KERNEL32.dll";
    ASSERT_GE(body.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 4),
              (std::vector<std::string>{Blank, exitRef, Separator, body[3]}));
    // PushHex serves here for its byte order only; substr(2) drops the "68" so that the slot's
    // four bytes follow FF15.
    EXPECT_EQ(body[3].substr(0, 22), ":00401000 FF15" + PushHex(f.Slot(0, 0)).substr(2));
    EXPECT_EQ(std::vector<std::string>(body.begin() + 4, body.begin() + 7),
              (std::vector<std::string>{Blank, tickRef, Separator}));
    EXPECT_EQ(body[7].substr(0, 14), ":00401006 FF25");
    EXPECT_EQ(std::vector<std::string>(body.begin() + 8, body.begin() + 11),
              (std::vector<std::string>{Blank, tickRef, Separator}));
    // The displacement counts from the next instruction: 0x401011 - 11 = 0x401006, the thunk. The
    // call after it gives 0x401016 - 22 = 0x401000, which holds a call and not a jump through a
    // slot, so it gets no reference.
    EXPECT_EQ(body[11], CodeLine(0x40100C, "E8F5FFFFFF", "call 00401006"));
    EXPECT_EQ(body[12], CodeLine(0x401011, "E8EAFFFFFF", "call 00401000"));
    // The three are the direct call, the thunk itself and the call to the thunk. The calls to
    // offset 0, through eax and through the unknown slot add none.
    EXPECT_EQ(
        std::count_if(body.begin(), body.end(), [](const std::string& l) { return l.rfind("* Reference", 0) == 0; }),
        3);

    DisassemblyState& s = w->S();
    const std::uint32_t ref = static_cast<std::uint32_t>(w->Find(exitRef));
    // The mark covers the reference line and its separator, but neither the blank line before them
    // nor the instruction after them.
    EXPECT_EQ(s.Listing.LineIndex[ref] & ImportRefMark, ImportRefMark);
    EXPECT_EQ(s.Listing.LineIndex[ref + 1] & ImportRefMark, ImportRefMark);
    EXPECT_EQ(s.Listing.LineIndex[ref + 2] & ImportRefMark, 0u);
    EXPECT_EQ(s.Listing.LineIndex[ref - 1] & ImportRefMark, 0u);
}

TEST(CodeWalk32, WithoutAnImportSectionNothingIsAnnotated) {
    // The fixture only lends a plausible slot address; the image that is walked has no import
    // section.
    ImportFixture f = WithImports({});
    Bytes code = {0xFF, 0x15, 0, 0, 0, 0, 0xC3};
    PutDword(code, 2, f.Slot(0, 0));
    PeImage image = ExactCode(code);
    auto w = test::WalkPe(image);
    // The very first body line is already the instruction, so no reference block stands before it.
    EXPECT_EQ(w->Code().at(0).substr(0, 14), ":00401000 FF15");
}

TEST(CodeWalk32, TheSecondCodeObjectGetsItsBannerAndThunksAcrossBothObjects) {
    ImportFixture f = WithImports({}, 0x3000);
    Bytes first(0x200, 0x90);
    const Bytes thunk = {0xFF, 0x25, 0, 0, 0, 0};
    std::copy(thunk.begin(), thunk.end(), first.begin());
    PutDword(first, 2, f.Slot(1, 0));
    first[6] = 0xE8; // call 00403000, the thunk at the start of the second object
    // 0x403000 - 0x40100B = 0x1FF5, stored as F5 1F 00 00; 0x40100B is the address after the call.
    PutDword(first, 7, 0x403000 - 0x40100B);
    Bytes second = thunk;
    PutDword(second, 2, f.Slot(0, 1));
    second.push_back(0xE8); // call 00401000, the thunk at the start of the first object
    second.resize(11);
    // The target lies below the call, so the unsigned subtraction wraps on purpose: -0x200B
    // becomes 0xFFFFDFF5, the displacement of a backward call.
    PutDword(second, 7, 0x401000u - 0x40300Bu);
    second.push_back(0xC3);
    f.Image.Sections[0].Data = first;
    f.Image.Sections[1].Data = second;
    f.Image.Sections[1].RawSize = static_cast<std::uint32_t>(second.size());
    auto w = test::WalkPe(f.Image);
    const std::string box = "* Reference To: MessageBoxA, Ord:0007h in USER32.dll";
    const std::string tick = "* Reference To: GetTickCount, Ord:01A2h in KERNEL32.dll";
    const std::vector<std::string>& lines = w->Lines;
    const long banner = w->Find("************************ Start of Code in Object CODE2 **************");
    ASSERT_NE(banner, -1);
    EXPECT_EQ(lines[banner - 1], Blank);
    EXPECT_EQ(lines[banner + 1], Blank);
    // The thunk at 00401000, the call to the second object's thunk, the second thunk, the call back.
    EXPECT_EQ(lines[w->Find(CodeLine(0x401006, "E8F51F0000", "call 00403000")) - 2], tick);
    // After the banner come two blank lines, the second of them opening the reference block, then
    // the reference, its separator and the thunk.
    EXPECT_EQ(lines[banner + 3], tick);
    EXPECT_EQ(lines[banner + 5].substr(0, 14), ":00403000 FF25");
    EXPECT_EQ(lines[banner + 7], box);
    EXPECT_EQ(lines[banner + 9], CodeLine(0x403006, "E8F5DFFFFF", "call 00401000"));
    EXPECT_EQ(w->S().Walk.SecondObjectStartAddress, 0x403000u);
    // The last address is inclusive: 0x401000 + 0x200 - 1.
    EXPECT_EQ(w->S().Walk.FirstObjectLastAddress, 0x4011FFu);
}

TEST(CodeWalk32, AnExportAtTheEntryPointComesBeforeTheEntryBanner) {
    PeImage image = ExactCode({0x90, 0x90, 0xC3}, 0x1001);
    // The ordinal base is 1 and each name points to an entry of the address table, so entry 0
    // becomes 0001h and entry 1, at the entry point, becomes 0002h.
    fixtures::PeExportData exports =
        fixtures::BuildExports(0x2000, {"t.dll", 1, {0x1000, 0x1001}, {{"First", 0}, {"Second", 1}}});
    image.Sections.push_back({".edata", 0x2000, fixtures::PeData, exports.Data});
    image.Sections.push_back({".data", 0x3000, fixtures::PeData, Bytes(16, 0)});
    image.ExportDirectoryRva = exports.DirectoryRva;
    image.ExportDirectorySize = exports.DirectorySize;
    auto w = test::WalkPe(image, "t.dll");
    EXPECT_EQ(w->Code(), (std::vector<std::string>{
                             Blank, "Exported fn(): First - Ord:0001h", CodeLine(0x401000, "90", "nop"), Blank,
                             "Exported fn(): Second - Ord:0002h", Blank, EntryBanner, CodeLine(0x401001, "90", "nop"),
                             CodeLine(0x401002, "C3", "ret"), Blank, Blank}));
    DisassemblyState& s = w->S();
    const long line = w->Find("Exported fn(): First - Ord:0001h");
    EXPECT_EQ(s.Listing.LineIndex[line] & ExportMark, ExportMark);
    EXPECT_EQ(s.Listing.LineIndex[line + 1] & ExportMark, 0u);
}

TEST(CodeWalk32, StopsAtTheLineLimitWithItsMessageAndTrailer) {
    auto w = test::WalkPe(ExactCode(Bytes(130000, 0x90)));
    ASSERT_TRUE(w->Result.Loaded);
    DisassemblyState& s = w->S();
    EXPECT_EQ(s.Listing.MaxLines, 125000u);
    // The walk stops 200 lines short of the maximum and the trailer fills them: 100 spaces, the
    // end line, one space and 98 more. The last 98 stay outside LineCount, which leaves 124902.
    EXPECT_EQ(s.Listing.LineCount, 124800u + 200 - 98);
    ASSERT_EQ(w->Host.Messages.size(), 1u);
    EXPECT_EQ(w->Host.Messages[0].Title, "Orlenix User Message");
    EXPECT_EQ(w->Host.Messages[0].Text.rfind(
                  "Orlenix could only allocate enough memory to process 125000 lines of Text.\n\n", 0),
              0u);
    EXPECT_EQ(w->Host.Beeps, 1);
    EXPECT_EQ(w->Lines[s.Listing.LineCount - 2], ":FFFFFFFF    End Of Listing");
    EXPECT_EQ(w->Host.StatusTexts.back(), "Disassembling File: image.exe - Processing Line: 124800");
    // Status at most every 200 lines, progress at most every 3 percent.
    EXPECT_NE(std::find(w->Host.StatusTexts.begin(), w->Host.StatusTexts.end(),
                        "Disassembling File: image.exe - Processing Line: 201"),
              w->Host.StatusTexts.end());
    ASSERT_GE(w->Host.ProgressValues.size(), 3u);
    EXPECT_EQ(w->Host.ProgressValues[0], 1u); // where the bar starts
    // The loop starts at 2 because the first value only places the bar, so the step away from it
    // need not be 3.
    for (std::size_t i = 2; i < w->Host.ProgressValues.size(); ++i)
        EXPECT_GE(w->Host.ProgressValues[i], w->Host.ProgressValues[i - 1] + 3);
}

// However many lines the last instruction before the limit writes, the whole trailer fits.
TEST(CodeWalk32, TheTrailerAlwaysFitsAtTheLineLimit) {
    PeImage returns = ExactCode(Bytes(0x30000, 0xC3)); // three lines for every byte
    PeImage exported = ExactCode(Bytes(130000, 0x90));
    // All 2000 exports share the address 121500 bytes into the code, so their lines come in one
    // burst at a single instruction late in the walk.
    fixtures::PeExports manyAtOneAddress{"many.dll", 1, std::vector<std::uint32_t>(2000, 0x1000 + 121500), {}};
    for (std::uint16_t i = 0; i < 2000; ++i)
        manyAtOneAddress.Names.push_back({"Export" + std::to_string(i), i});
    // The code ends at 0x1000 + 130000 = 0x20BD0, so an export section at 0x40000 stays clear of
    // it.
    const fixtures::PeExportData data = fixtures::BuildExports(0x40000, manyAtOneAddress);
    exported.ExportDirectoryRva = data.DirectoryRva;
    exported.ExportDirectorySize = data.DirectorySize;
    exported.Sections.push_back({".edata", 0x40000, fixtures::PeReadOnlyData, data.Data});
    for (const PeImage& image : {returns, exported}) {
        auto w = test::WalkPe(image);
        ASSERT_TRUE(w->Result.Loaded);
        DisassemblyState& s = w->S();
        ASSERT_EQ(s.Listing.MaxLines, 125000u);
        EXPECT_EQ(s.Listing.LinesStored, s.Listing.LineCount + 98);
        ASSERT_GE(s.Listing.LineCount, 102u);
        EXPECT_EQ(w->Lines[s.Listing.LineCount - 2], ":FFFFFFFF    End Of Listing");
        EXPECT_EQ(w->Lines[s.Listing.LineCount - 1], " ");
        // This range leaves out the end line and the space after it, so exactly the 100 spaces
        // before them are counted.
        EXPECT_EQ(std::count(w->Lines.end() - 102, w->Lines.end() - 2, " "), 100);
        EXPECT_EQ(test::LineText(s.Listing, s.Listing.LinesStored - 1), " ");
    }
}

// A full disk, noticed at once or only when a tail written behind fails: the walk stops with
// its message, the index names only lines the file holds, and the percent is that of the last
// instruction line in the file.
TEST(CodeWalk32, StopsWhenTheDiskIsFullAndKeepsTheListingUsable) {
    // A nop line takes 37 characters and two bytes after it, so 60000 of them need about 2.3
    // million bytes. Both limits fall inside the body: the first after some 5000 lines, the second
    // after some 38000.
    for (const std::uint64_t failAfter : {200000ull, 1500000ull}) {
        auto w = test::WalkBytes(fixtures::BuildPe(ExactCode(Bytes(60000, 0x90))), "image.exe", failAfter);
        ASSERT_TRUE(w->Result.Loaded);
        ASSERT_EQ(w->Host.Messages.size(), 1u) << failAfter;
        EXPECT_EQ(w->Host.Messages[0].Title, "Orlenix User Message");
        const std::string& text = w->Host.Messages[0].Text;
        ASSERT_EQ(text.rfind("Disassembly is only ", 0), 0u);
        EXPECT_NE(text.find(" percent complete. The disassembly listing will not be complete"), std::string::npos);
        EXPECT_EQ(w->Lines.at(0), "Disassembly of File: image.exe");

        ListingStore& st = w->S().Listing;
        // The file is read directly, not through the store, so the index is checked against what
        // really reached the disk.
        const std::string file = test::ReadFileText(st.WorkingFile.Path());
        EXPECT_LE(st.LineCount, st.LinesStored);
        for (std::uint32_t n = 0; n < st.LinesStored; ++n) {
            const std::uint64_t at = st.LineIndex[n] & LineOffsetMask;
            // The 2 stands for the bytes stored after each line's text; a line counts as held only
            // if they are in the file too.
            ASSERT_LE(at + st.LineSizes[n] + 2, file.size()) << "line " << n << " after " << failAfter;
        }
        EXPECT_LE(file.size(), failAfter);
        // Searching from the back for ":004" skips trailing lines that are not instructions, such
        // as the end line with its FFFFFFFF address.
        auto last = std::find_if(w->Lines.rbegin(), w->Lines.rend(),
                                 [](const std::string& l) { return l.rfind(":004", 0) == 0; });
        ASSERT_NE(last, w->Lines.rend());
        // Every instruction is one byte long, so the distance from 0x401000 is also the
        // instruction's number.
        const unsigned index = std::stoul(last->substr(1, 8), nullptr, 16) - 0x401000;
        // The number starts at character 20, right after "Disassembly is only ". The division
        // rounds down: a last index of 5128 gives 512800 / 60000 = 8 percent.
        EXPECT_EQ(text.substr(20, text.find(' ', 20) - 20), std::to_string(index * 100 / 60000)) << failAfter;
    }
}

} // namespace
} // namespace zorbix
