// The body of 64-bit listings (PE32+): 16-digit address fields and the text at column 42, the
// trailer, zero filler, exports and the entry banner, import references through [rip+x] slots
// and thunks, string references of lea and mov, the function table's starts, the second code
// object.
#include <gtest/gtest.h>

#include "listing/listing_reader.h"
#include "listing/listing_store.h"
#include "listing/walk_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeImage;
using test::CodeLine64;

constexpr std::uint64_t Base = 0x140000000;
const std::string Blank;
const std::string EntryBanner = "//******************** Program Entry Point ********";
const std::string Separator = "                                  |";

// A PE32+ image at Base with these bytes as its code object at RVA 0x1000, a ".data" object
// at 0x2000 and ".reloc" last.
PeImage Image64(const Bytes& code, std::uint32_t entryRva = 0x1800, const Bytes& data = Bytes(16, 0)) {
    PeImage image;
    image.Pe32Plus = true;
    image.ImageBase = Base;
    image.EntryPointRva = entryRva;
    image.Sections.push_back({".text", 0x1000, fixtures::PeCode, code});
    image.Sections[0].RawSize = static_cast<std::uint32_t>(code.size());
    image.Sections.push_back({".data", 0x2000, fixtures::PeData, data});
    image.Sections.push_back({".reloc", 0x7000, 0x42000040, Bytes(8, 0)});
    return image;
}

// The displacement of a RIP-relative operand whose instruction ends at next and names target.
std::uint32_t Rel(std::uint32_t target, std::uint32_t next) { return target - next; }

TEST(CodeWalk64, LaysOutLinesWithSixteenDigitAddressesAndEndsWithItsTrailer) {
    // push rbp; mov rbp, rsp; nop (the entry, exported); ret; two zero bytes; ret.
    PeImage image = Image64({0x55, 0x48, 0x89, 0xE5, 0x90, 0xC3, 0x00, 0x00, 0xC3}, 0x1004);
    const fixtures::PeExportData exports = fixtures::BuildExports(0x3000, {"t.dll", 1, {0x1004}, {{"Go", 0}}});
    image.Sections.insert(image.Sections.begin() + 2, {".edata", 0x3000, fixtures::PeData, exports.Data});
    image.ExportDirectoryRva = exports.DirectoryRva;
    image.ExportDirectorySize = exports.DirectorySize;
    auto w = test::WalkPe(image, "t.dll");
    ASSERT_TRUE(w->Result.Loaded) << ::testing::PrintToString(w->Host.MessageLines());
    EXPECT_EQ(w->Code(), (std::vector<std::string>{
                             CodeLine64(Base + 0x1000, "55", "push rbp"),
                             CodeLine64(Base + 0x1001, "4889E5", "mov rbp, rsp"),
                             Blank,
                             "Exported fn(): Go - Ord:0001h",
                             Blank,
                             EntryBanner,
                             CodeLine64(Base + 0x1004, "90", "nop"),
                             CodeLine64(Base + 0x1005, "C3", "ret"),
                             Blank,
                             Blank,
                             CodeLine64(Base + 0x1006, "0000", "db 2 DUP(0)"),
                             Blank,
                             Blank,
                             CodeLine64(Base + 0x1008, "C3", "ret"),
                             Blank,
                             Blank,
                         }));
    EXPECT_EQ(w->Lines[w->Find(EntryBanner) + 1].find("nop"), 42u);
    EXPECT_NE(w->Find("Program Entry Point = 0000000140001004 (t.dll File Offset:00000404)"), -1);

    const std::vector<std::string>& lines = w->Lines;
    ASSERT_GE(lines.size(), 102u);
    EXPECT_EQ(lines[lines.size() - 2], ":FFFFFFFFFFFFFFFF    End Of Listing");
    EXPECT_EQ(std::count(lines.end() - 102, lines.end(), " "), 101);
    DisassemblyState& s = w->S();
    EXPECT_EQ(s.Listing.LinesStored, s.Listing.LineCount + 98);
    // The walk's addresses are RVAs; the listing prints them with the base.
    EXPECT_EQ(s.Listing.WalkEndAddress, 0x1008u);
    EXPECT_EQ(s.Walk.CodeStartAddress, 0x1000u);
    EXPECT_EQ(s.Listing.EntryPointLine, static_cast<std::uint32_t>(w->Find(EntryBanner)));
    const std::optional<AddressHit> found = FindAddressLine32(s.Listing, FlatCodeAddress(s.Image, 0x1005));
    ASSERT_TRUE(found);
    EXPECT_EQ(lines[found->Line], CodeLine64(Base + 0x1005, "C3", "ret"));
}

TEST(CodeWalk64, LongInstructionsPushTheirTextRight) {
    // mov qword ptr [rax+100], 12345678 in 11 bytes; with a SIB byte in 12.
    const Bytes eleven = {0x48, 0xC7, 0x80, 0x00, 0x01, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
    const Bytes twelve = {0x48, 0xC7, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
    Bytes code = eleven;
    code.insert(code.end(), twelve.begin(), twelve.end());
    auto w = test::WalkPe(Image64(code));
    const std::vector<std::string> body = w->Code();
    ASSERT_GE(body.size(), 2u);
    // Eleven bytes: the text at column 42. Twelve: one column further, after one space.
    EXPECT_EQ(body[0].substr(0, 43), ":0000000140001000 48C7800001000078563412  m");
    EXPECT_EQ(body[1].substr(0, 44), ":000000014000100B 48C784240001000078563412 m");
}

// Image64 with KERNEL32's ExitProcess and GetTickCount imported from ".idata" at 0x4000 (its
// 8-byte slots at Slot(0) and Slot(1)).
struct Imports64 {
    PeImage Image;
    fixtures::PeImportData Data =
        fixtures::BuildImports(0x4000, {{"KERNEL32.dll", {{"ExitProcess", 5}, {"GetTickCount", 0x1A2}}}}, true);
    std::uint32_t Slot(std::uint32_t f) const { return Data.AddressTableRvas[0] + 8 * f; }

    explicit Imports64(const Bytes& code) : Image(Image64(code)) {
        Image.Sections.insert(Image.Sections.begin() + 2, {".idata", 0x4000, fixtures::PeData, Data.Data});
        Image.ImportDirectoryRva = Data.DirectoryRva;
        Image.ImportDirectorySize = Data.DirectorySize;
    }
};

const std::string ExitRef = "* Reference To: ExitProcess, Ord:0005h in KERNEL32.dll";
const std::string TickRef = "* Reference To: GetTickCount, Ord:01A2h in KERNEL32.dll";

// The addresses of the code lines that a "* Reference To" block stands before, with its text.
std::vector<std::pair<std::string, std::string>> References(const std::vector<std::string>& body) {
    std::vector<std::pair<std::string, std::string>> refs;
    for (std::size_t i = 0; i + 2 < body.size(); ++i) {
        if (body[i].rfind("* Reference To: ", 0) != 0) continue;
        EXPECT_EQ(body[i - 1], Blank);
        EXPECT_EQ(body[i + 1], Separator);
        refs.emplace_back(body[i + 2].substr(0, 17), body[i]);
    }
    return refs;
}

TEST(CodeWalk64, CallsAndJumpsThroughRipRelativeSlotsAndThunksAreAnnotated) {
    Bytes code = {0xFF, 0x15, 0,    0, 0, 0,    // 1000 call [rip+x]: ExitProcess's slot
                  0x48, 0xFF, 0x25, 0, 0, 0, 0, // 1006 jmp [rip+x] with REX.W: a thunk of GetTickCount
                  0xFF, 0x25, 0,    0, 0, 0,    // 100D jmp [rip+x]: a thunk of ExitProcess
                  0xE8, 0,    0,    0, 0,       // 1013 call the REX.W thunk
                  0xE9, 0,    0,    0, 0,       // 1018 jmp to the other thunk
                  0xE8, 0,    0,    0, 0,       // 101D call 1000: no thunk there
                  0xFF, 0x15, 0,    0, 0, 0,    // 1022 call through a slot that is none
                  0xFF, 0xD0,                   // 1028 call rax
                  0xC3};
    Imports64 f(code);
    fixtures::PutU32(code, 0x02, Rel(f.Slot(0), 0x1006));
    fixtures::PutU32(code, 0x09, Rel(f.Slot(1), 0x100D));
    fixtures::PutU32(code, 0x0F, Rel(f.Slot(0), 0x1013));
    fixtures::PutU32(code, 0x14, Rel(0x1006, 0x1018));
    fixtures::PutU32(code, 0x19, Rel(0x100D, 0x101D));
    fixtures::PutU32(code, 0x1E, Rel(0x1000, 0x1022));
    fixtures::PutU32(code, 0x24, Rel(f.Slot(0) + 0x100, 0x1028));
    f.Image.Sections[0].Data = code;
    auto w = test::WalkPe(f.Image);
    ASSERT_TRUE(w->Result.Loaded);
    EXPECT_EQ(References(w->Code()), (std::vector<std::pair<std::string, std::string>>{
                                         {":0000000140001000", ExitRef},
                                         {":0000000140001006", TickRef},
                                         {":000000014000100D", ExitRef},
                                         {":0000000140001013", TickRef},
                                         {":0000000140001018", ExitRef},
                                     }));
    DisassemblyState& s = w->S();
    const std::uint32_t ref = static_cast<std::uint32_t>(w->Find(ExitRef));
    EXPECT_EQ(s.Listing.LineIndex[ref] & ImportRefMark, ImportRefMark);
    EXPECT_EQ(s.Listing.LineIndex[ref + 1] & ImportRefMark, ImportRefMark);
    EXPECT_EQ(s.Listing.LineIndex[ref + 2] & ImportRefMark, 0u);
}

TEST(CodeWalk64, LeaOfATextGetsAStringReferenceAndALoadOfItNone) {
    Bytes code = {0x48, 0x8D, 0x0D, 0, 0, 0, 0, // 1000 lea rcx, [rip+x]: the text
                  0x48, 0x8B, 0x05, 0, 0, 0, 0, // 1007 mov rax, [rip+x]: the text, read and not pointed at
                  0x48, 0x8D, 0x0D, 0, 0, 0, 0, // 100E lea rcx, [rip+x]: the middle of the text
                  0x48, 0x8D, 0x0D, 0, 0, 0, 0, // 1015 lea rcx, [rip+x]: the code
                  0x48, 0x03, 0x05, 0, 0, 0, 0, // 101C add rax, [rip+x]: the text, but no lea or mov
                  0xC3};
    fixtures::PutU32(code, 0x03, Rel(0x2001, 0x1007));
    fixtures::PutU32(code, 0x0A, Rel(0x2001, 0x100E));
    fixtures::PutU32(code, 0x11, Rel(0x2003, 0x1015));
    fixtures::PutU32(code, 0x18, Rel(0x1000, 0x101C));
    fixtures::PutU32(code, 0x1F, Rel(0x2001, 0x1023));
    Bytes data = {0};
    for (char c : std::string("Hello, world"))
        data.push_back(static_cast<std::uint8_t>(c));
    data.push_back(0);
    auto w = test::WalkPe(Image64(code, 0x1800, data));
    ASSERT_TRUE(w->Result.Loaded);
    const std::string ref = "* Possible StringData Ref from Data Obj ->\"Hello, world\"";
    const std::vector<std::string> body = w->Code();
    std::vector<std::string> referenced;
    for (std::size_t i = 0; i + 2 < body.size(); ++i)
        if (body[i].rfind("* Possible StringData Ref", 0) == 0) {
            EXPECT_EQ(body[i], ref);
            EXPECT_EQ(body[i + 1], Separator);
            referenced.push_back(body[i + 2].substr(0, 17));
        }
    EXPECT_EQ(referenced, (std::vector<std::string>{":0000000140001000"}));
    EXPECT_EQ(w->S().Strings.StringRefCount, 1u);
}

TEST(CodeWalk64, InstructionsRunningAcrossAFunctionStartAreWithdrawn) {
    // The function table names 1000, 1008 and 100C. The mov at 1004 and the jmp at 1009 would
    // swallow the bytes of the next function.
    const Bytes code = {0x90, 0x90, 0x90, 0x90,  // 1000
                        0xB8, 0x11, 0x22, 0x33,  // 1004 mov eax, ... into 1008
                        0xC3,                    // 1008
                        0xE9, 0x44, 0x55,        // 1009 jmp ... into 100C
                        0x48, 0x89, 0xE5, 0xC3}; // 100C
    Bytes pdata(36, 0);
    const std::uint32_t starts[] = {0x1000, 0x1008, 0x100C};
    for (std::uint32_t i = 0; i < 3; ++i) {
        fixtures::PutU32(pdata, 12 * i, starts[i]);
        fixtures::PutU32(pdata, 12 * i + 4, starts[i] + 1);
    }
    PeImage image = Image64(code);
    image.Sections.insert(image.Sections.begin() + 2, {".pdata", 0x5000, fixtures::PeData, pdata});
    image.ExceptionDirectoryRva = 0x5000;
    image.ExceptionDirectorySize = static_cast<std::uint32_t>(pdata.size());
    auto w = test::WalkPe(image);
    ASSERT_TRUE(w->Result.Loaded);
    auto data = [](std::uint32_t rva, const char* hex) {
        char line[64];
        std::snprintf(line, sizeof line, ":%016llX %s                      db %s",
                      static_cast<unsigned long long>(Base + rva), hex, hex);
        return std::string(line);
    };
    EXPECT_EQ(w->Code(), (std::vector<std::string>{
                             CodeLine64(Base + 0x1000, "90", "nop"),
                             CodeLine64(Base + 0x1001, "90", "nop"),
                             CodeLine64(Base + 0x1002, "90", "nop"),
                             CodeLine64(Base + 0x1003, "90", "nop"),
                             data(0x1004, "B8"),
                             data(0x1005, "11"),
                             data(0x1006, "22"),
                             data(0x1007, "33"),
                             Blank,
                             CodeLine64(Base + 0x1008, "C3", "ret"),
                             Blank,
                             Blank,
                             data(0x1009, "E9"),
                             data(0x100A, "44"),
                             data(0x100B, "55"),
                             Blank,
                             CodeLine64(Base + 0x100C, "4889E5", "mov rbp, rsp"),
                             CodeLine64(Base + 0x100F, "C3", "ret"),
                             Blank,
                             Blank,
                         }));
}

TEST(CodeWalk64, TheSecondCodeObjectGetsItsBannerAndThunksAcrossBothObjects) {
    // 1000: call 3000, a REX.W thunk at the start of the second object; 3007: call 1000, a thunk
    // at the start of the first.
    Bytes first(0x200, 0x90); // the whole raw object, contiguous with the second in the file
    const Bytes head = {0xFF, 0x25, 0, 0, 0, 0, 0xE8, 0, 0, 0, 0};
    std::copy(head.begin(), head.end(), first.begin());
    Bytes second = {0x48, 0xFF, 0x25, 0, 0, 0, 0, 0xE8, 0, 0, 0, 0, 0xC3};
    Imports64 f(first);
    fixtures::PutU32(first, 2, Rel(f.Slot(0), 0x1006));
    fixtures::PutU32(first, 7, Rel(0x3000, 0x100B));
    fixtures::PutU32(second, 3, Rel(f.Slot(1), 0x3007));
    fixtures::PutU32(second, 8, Rel(0x1000, 0x300C));
    f.Image.Sections[0].Data = first;
    f.Image.Sections[0].RawSize = 0x200;
    f.Image.Sections.insert(f.Image.Sections.begin() + 1, {"CODE2", 0x3000, fixtures::PeCode, second});
    f.Image.Sections[1].RawSize = static_cast<std::uint32_t>(second.size());
    auto w = test::WalkPe(f.Image);
    ASSERT_TRUE(w->Result.Loaded);
    const long banner = w->Find("************************ Start of Code in Object CODE2 **************");
    ASSERT_NE(banner, -1);
    EXPECT_EQ(References(w->Code()), (std::vector<std::pair<std::string, std::string>>{
                                         {":0000000140001000", ExitRef},
                                         {":0000000140001006", TickRef},
                                         {":0000000140003000", TickRef},
                                         {":0000000140003007", ExitRef},
                                     }));
    EXPECT_EQ(w->S().Walk.SecondObjectStartAddress, 0x3000u);
    EXPECT_EQ(w->S().Walk.FirstObjectLastAddress, 0x11FFu);
}

} // namespace
} // namespace zorbix
