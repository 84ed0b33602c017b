// String data references beyond the data object: every pointing form of 32- and 64-bit code
// against ASCII and wide texts in the data object, in ".rdata", in the resources, outside every
// object, at a text's middle and at texts too short; loads, stores and arithmetic name nothing.
#include <gtest/gtest.h>

#include "listing/listing_store.h"
#include "listing/walk_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeImage;

const std::string Ref = "* Possible StringData Ref from Data Obj ->";
const std::string Separator = "                                  |";

// The bytes of ".data" and ".rdata" alike, and the offsets of their texts.
enum Target : std::uint32_t {
    Ascii = 0x01,       // "Text here"
    AsciiMiddle = 0x03, // "xt here"
    Ascii3 = 0x10,      // "abc"
    Wide = 0x20,        // L"Wide text"
    WideMiddle = 0x22,  // L"ide text"
    Wide3 = 0x40,       // L"abc"
    Cookie = 0x50,      // a number that reads as "2" followed by no character
    LongWide = 0x60,    // L"www..." of 60 units
    WideAfter = 0x100,  // L"After text", right after "Tail" and its zero
    LongAscii = 0x120,  // 300 x
    LongRun = 0x260,    // 300 y and a byte of 1: no text
};

Bytes DataBytes() {
    Bytes b(0x400, 0);
    const auto put = [&](std::uint32_t at, const std::string& text, bool wide) {
        for (std::size_t i = 0; i < text.size(); ++i)
            b[at + (wide ? 2 * i : i)] = static_cast<std::uint8_t>(text[i]);
    };
    put(Ascii, "Text here", false);
    put(Ascii3, "abc", false);
    put(Wide, "Wide text", true);
    put(Wide3, "abc", true);
    const Bytes cookie = {0x32, 0xA2, 0xDF, 0x2D, 0x99, 0x2B, 0x00, 0x00};
    std::copy(cookie.begin(), cookie.end(), b.begin() + Cookie);
    put(LongWide, std::string(60, 'w'), true);
    put(WideAfter - 5, "Tail", false);
    put(WideAfter, "After text", true);
    put(LongAscii, std::string(300, 'x'), false);
    put(LongRun, std::string(300, 'y') + "\x01", false);
    return b;
}

// Where the target lies: RVAs of the image's objects, and one past all of them.
constexpr std::uint32_t DataRva = 0x2000, RdataRva = 0x3000, ResourceRva = 0x4000, Outside = 0x9000;

// Code at 0x1000 (the entry point elsewhere), then ".data" (the data object), ".rdata", ".rsrc" and ".reloc".
PeImage Image(const Bytes& code, bool pe32Plus) {
    PeImage image;
    image.Pe32Plus = pe32Plus;
    image.ImageBase = pe32Plus ? 0x140000000 : 0x400000;
    image.EntryPointRva = 0x1800; // no banner above the instruction
    image.Sections.push_back({".text", 0x1000, fixtures::PeCode, code});
    image.Sections[0].RawSize = static_cast<std::uint32_t>(code.size());
    image.Sections.push_back({".data", DataRva, fixtures::PeData, DataBytes()});
    image.Sections.push_back({".rdata", RdataRva, fixtures::PeReadOnlyData, DataBytes()});
    image.Sections.push_back({".rsrc", ResourceRva, fixtures::PeReadOnlyData, DataBytes()});
    image.Sections.push_back({".reloc", 0x7000, 0x42000040, Bytes(8, 0)});
    return image;
}

// The forms of a pointing instruction, the address (or RIP displacement) its last or given
// bytes name.
enum class Form {
    Push,        // 68 imm32
    MovEaxMoffs, // A1 moffs32
    MovEsiImm,   // BE imm32
    MovEaxImm,   // B8 imm32
    MovStackImm, // C7 44 24 04 imm32
    MovEcxImmC7, // C7 C1 imm32
    LeaDisp,     // 8D 05 disp32
    LeaSibDisp,  // 8D 04 25 disp32
    LeaBaseDisp, // 8D 83 disp32: ebx + disp
    CmpEaxImm,   // 3D imm32
    AddStackImm, // 81 44 24 04 imm32
    LeaRip,      // 48 8D 0D rel32
    LeaRip32,    // 8D 0D rel32: to ecx
    MovRcxImm64, // 48 B9 imm64
    MovEcxImm64, // B9 imm32 in 64-bit code
    LoadRip,     // 48 8B 05 rel32: mov rax, [rip+x]
    StoreRip,    // 48 89 0D rel32: mov [rip+x], rcx
};

bool Is64(Form f) { return f >= Form::LeaRip; }

Bytes Code(Form f, std::uint32_t rva) {
    const std::uint32_t a = 0x400000 + rva;
    Bytes head;
    switch (f) {
    case Form::Push:
        head = {0x68};
        break;
    case Form::MovEaxMoffs:
        head = {0xA1};
        break;
    case Form::MovEsiImm:
        head = {0xBE};
        break;
    case Form::MovEaxImm:
        head = {0xB8};
        break;
    case Form::MovStackImm:
        head = {0xC7, 0x44, 0x24, 0x04};
        break;
    case Form::MovEcxImmC7:
        head = {0xC7, 0xC1};
        break;
    case Form::LeaDisp:
        head = {0x8D, 0x05};
        break;
    case Form::LeaSibDisp:
        head = {0x8D, 0x04, 0x25};
        break;
    case Form::LeaBaseDisp:
        head = {0x8D, 0x83};
        break;
    case Form::CmpEaxImm:
        head = {0x3D};
        break;
    case Form::AddStackImm:
        head = {0x81, 0x44, 0x24, 0x04};
        break;
    case Form::LeaRip:
        head = {0x48, 0x8D, 0x0D};
        break;
    case Form::LeaRip32:
        head = {0x8D, 0x0D};
        break;
    case Form::MovRcxImm64:
        head = {0x48, 0xB9};
        break;
    case Form::MovEcxImm64:
        head = {0xB9};
        break;
    case Form::LoadRip:
        head = {0x48, 0x8B, 0x05};
        break;
    case Form::StoreRip:
        head = {0x48, 0x89, 0x0D};
        break;
    }
    Bytes code = head;
    code.resize(head.size() + 4);
    switch (f) {
    case Form::LeaRip:
    case Form::LeaRip32:
    case Form::LoadRip:
    case Form::StoreRip:
        fixtures::PutU32(code, head.size(), rva - (0x1000 + static_cast<std::uint32_t>(code.size())));
        break;
    case Form::MovRcxImm64:
        code.resize(head.size() + 8);
        fixtures::PutU32(code, head.size(), 0x40000000 + rva); // 0x1'4000'0000 + rva
        fixtures::PutU32(code, head.size() + 4, 0x1);
        break;
    case Form::MovEcxImm64:
        fixtures::PutU32(code, head.size(), 0x40000000 + rva);
        break;
    default:
        fixtures::PutU32(code, head.size(), a);
        break;
    }
    code.push_back(0xC3);
    return code;
}

struct TextCase {
    Form How;
    std::uint32_t Rva;              // of the address named
    std::vector<std::string> Lines; // the reference lines before the instruction, the separator left out
};

const std::string LongWideFirst = Ref + "L\"" + std::string(45, 'w') + "\"";
const std::string LongWideRest = std::string(40, ' ') + "->\"" + std::string(15, 'w') + "\"";
const std::string LongX = std::string(40, ' ') + "->\"" + std::string(46, 'x') + "\"";
const std::vector<std::string> LongAsciiLines = {Ref + "\"" + std::string(46, 'x') + "\"",
                                                 LongX,
                                                 LongX,
                                                 LongX,
                                                 LongX,
                                                 LongX,
                                                 std::string(40, ' ') + "->\"" + std::string(24, 'x') + "\""};

const TextCase TextCases[] = {
    // The data object keeps its own rule for the three classic forms: any run of characters
    // whose first byte follows none, however short, ended by anything.
    {Form::Push, DataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::Push, DataRva + AsciiMiddle, {}},
    {Form::Push, DataRva + Ascii3, {Ref + "\"abc\""}},
    {Form::Push, DataRva + Wide, {Ref + "\"W\""}},
    {Form::MovEaxMoffs, DataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::MovEsiImm, DataRva + Ascii3, {Ref + "\"abc\""}},
    // The other forms take texts in the data object as everywhere else.
    {Form::MovEaxImm, DataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::MovEaxImm, DataRva + Ascii3, {}},
    {Form::MovEaxImm, DataRva + Wide, {Ref + "L\"Wide text\""}},
    {Form::MovStackImm, DataRva + Wide, {Ref + "L\"Wide text\""}},
    // ".rdata": texts of at least four characters ended by a zero, at their first byte.
    {Form::Push, RdataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::Push, RdataRva + AsciiMiddle, {}},
    {Form::Push, RdataRva + Ascii3, {}},
    {Form::Push, RdataRva + Wide, {Ref + "L\"Wide text\""}},
    {Form::Push, RdataRva + WideMiddle, {}},
    {Form::Push, RdataRva + Wide3, {}},
    {Form::Push, RdataRva + WideAfter, {Ref + "L\"After text\""}},
    {Form::Push, RdataRva + WideAfter + 2, {}},
    {Form::Push, RdataRva + Cookie, {}},
    {Form::MovEaxMoffs, RdataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::MovEsiImm, RdataRva + Wide, {Ref + "L\"Wide text\""}},
    {Form::MovEaxImm, RdataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::MovStackImm, RdataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::MovStackImm, RdataRva + AsciiMiddle, {}},
    {Form::MovStackImm, RdataRva + LongWide, {LongWideFirst, LongWideRest}},
    {Form::Push, RdataRva + LongAscii, LongAsciiLines},
    {Form::Push, RdataRva + LongRun, {}},
    {Form::MovEcxImmC7, RdataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::LeaDisp, RdataRva + Wide, {Ref + "L\"Wide text\""}},
    {Form::LeaSibDisp, RdataRva + Ascii, {Ref + "\"Text here\""}},
    // Not pointers: a base register, comparisons and arithmetic.
    {Form::LeaBaseDisp, RdataRva + Ascii, {}},
    {Form::CmpEaxImm, RdataRva + Ascii, {}},
    {Form::AddStackImm, RdataRva + Ascii, {}},
    // Not where texts lie: the resources, past every object.
    {Form::Push, ResourceRva + Ascii, {}},
    {Form::MovStackImm, ResourceRva + Wide, {}},
    {Form::Push, Outside, {}},
    // 64-bit code: lea of a RIP-relative address and mov of a 64-bit immediate point.
    {Form::LeaRip, DataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::LeaRip, DataRva + Ascii3, {}},
    {Form::LeaRip, DataRva + Wide, {Ref + "L\"Wide text\""}},
    {Form::LeaRip, RdataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::LeaRip, RdataRva + AsciiMiddle, {}},
    {Form::LeaRip, RdataRva + Wide, {Ref + "L\"Wide text\""}},
    {Form::LeaRip, RdataRva + WideMiddle, {}},
    {Form::LeaRip, RdataRva + WideAfter, {Ref + "L\"After text\""}},
    {Form::LeaRip, RdataRva + LongWide, {LongWideFirst, LongWideRest}},
    {Form::LeaRip, RdataRva + LongAscii, LongAsciiLines},
    {Form::LeaRip, ResourceRva + Ascii, {}},
    {Form::LeaRip, Outside, {}},
    {Form::LeaRip32, RdataRva + Wide, {Ref + "L\"Wide text\""}},
    {Form::MovRcxImm64, RdataRva + Ascii, {Ref + "\"Text here\""}},
    {Form::MovRcxImm64, RdataRva + Wide, {Ref + "L\"Wide text\""}},
    {Form::MovRcxImm64, Outside, {}},
    {Form::MovEcxImm64, RdataRva + Ascii, {}},
    // A load or store through [rip+x] reads or writes the bytes: the security cookie is no "2".
    {Form::LoadRip, DataRva + Cookie, {}},
    {Form::LoadRip, RdataRva + Ascii, {}},
    {Form::StoreRip, DataRva + Ascii, {}},
};

TEST(DataTextRefs, EachPointingFormFindsTheTextsItsAddressStarts) {
    for (const TextCase& c : TextCases) {
        SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(c.How) << " at RVA " << std::hex << c.Rva);
        auto w = test::WalkPe(Image(Code(c.How, c.Rva), Is64(c.How)));
        ASSERT_TRUE(w->Result.Loaded);
        const std::vector<std::string> body = w->Code();
        // The reference block stands right above the instruction, the first code line.
        const std::size_t code = static_cast<std::size_t>(
            std::find_if(body.begin(), body.end(), [](const std::string& l) { return l.rfind(":", 0) == 0; }) -
            body.begin());
        ASSERT_LT(code, body.size());
        std::vector<std::string> refs;
        for (std::size_t i = 0; i < code; ++i)
            if (body[i].rfind(Ref, 0) == 0 || body[i].rfind(std::string(40, ' ') + "->", 0) == 0)
                refs.push_back(body[i]);
        EXPECT_EQ(refs, c.Lines);
        const StringRefTable& t = w->S().Strings;
        if (c.Lines.empty()) {
            EXPECT_EQ(t.StringRefCount, 0u);
            continue;
        }
        ASSERT_GE(code, refs.size() + 1);
        EXPECT_EQ(body[code - 1], Separator);
        EXPECT_EQ(body[code - 1 - refs.size()], c.Lines[0]);
        ASSERT_EQ(t.StringRefCount, 1u);
        EXPECT_EQ(Ref + (t.StringPool.data() + t.StringOffsets[0]), c.Lines[0]);
    }
}

// A long text the code points at again and again gets its block each time, as does the short one.
TEST(DataTextRefs, TextsPointedAtAgainAreReferencedAgain) {
    Bytes code;
    for (std::uint32_t target : {LongAscii, Ascii, LongAscii, LongRun, Ascii, LongAscii}) {
        Bytes push = {0x68};
        push.resize(5);
        fixtures::PutU32(push, 1, 0x400000 + RdataRva + target);
        code.insert(code.end(), push.begin(), push.end());
    }
    code.push_back(0xC3);
    auto w = test::WalkPe(Image(code, false));
    ASSERT_TRUE(w->Result.Loaded);
    const std::vector<std::string> body = w->Code();
    std::vector<std::string> firstLines;
    for (const std::string& line : body)
        if (line.rfind(Ref, 0) == 0) firstLines.push_back(line.substr(Ref.size()));
    const std::string x = "\"" + std::string(46, 'x') + "\"";
    EXPECT_EQ(firstLines, (std::vector<std::string>{x, "\"Text here\"", x, "\"Text here\"", x}));
    EXPECT_EQ(std::count(body.begin(), body.end(), LongAsciiLines.back()), 3);
}

} // namespace
} // namespace zorbix
