// Cross-reference blocks and function banners: a block above each line that direct calls and
// jumps reach, naming exactly those, in the 32- and 64-bit walks, in order and in chunks; the
// banners of the functions an unstripped program names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/code_refs.h"
#include "listing/listing_reader.h"
#include "listing/listing_store.h"
#include "listing/walk_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeImage;

const std::string Separator = "                                  |";

// Every kind of direct transfer to one target (0x10 from the code's start): a call, jumps on a
// condition (je, loop, a rel32 jne and jecxz behind it), and besides one jump into the middle of
// the target's instruction and one past the code's end.
const Bytes TransferCode = {
    0xE8, 0x0B, 0x00, 0x00, 0x00,       // +00 call +10
    0x74, 0x09,                         // +05 je +10
    0xEB, 0x08,                         // +07 jmp +11: inside the line of +10
    0xE2, 0x05,                         // +09 loop +10
    0xE9, 0xF0, 0x0F, 0x00, 0x00,       // +0B jmp +1000: outside the code
    0x8B, 0xEC,                         // +10 mov ebp, esp (48 8B EC in 64-bit code is another line)
    0x0F, 0x85, 0xF8, 0xFF, 0xFF, 0xFF, // +12 jne +10
    0xE3, 0xF6,                         // +18 jecxz (jrcxz) +10
    0xEB, 0xF4,                         // +1A jmp +10
    0xC3,                               // +1C ret
};

// The lines from the first "* Referenced by" line to the separator, and whatever follows it.
std::vector<std::string> BlockAndLine(const test::WalkedFile& w) {
    const auto first = std::find_if(w.Lines.begin(), w.Lines.end(),
                                    [](const std::string& l) { return l.rfind("* Referenced by", 0) == 0; });
    const auto separator = std::find(first, w.Lines.end(), Separator);
    if (first == w.Lines.end() || separator == w.Lines.end()) return {};
    return {first, separator + 2};
}

long CountReferenceLines(const test::WalkedFile& w) {
    return std::count_if(w.Lines.begin(), w.Lines.end(), [](const std::string& l) { return l.rfind("* Ref", 0) == 0; });
}

TEST(CrossReferences, EachTransferKindIsNamedAboveItsTargetInBothFlatWalks) {
    struct Case {
        bool Wide;
        std::vector<std::string> Expected;
    };
    PeImage image32 = test::CodeImage(TransferCode, 0x1800);
    image32.Sections[0].RawSize = static_cast<std::uint32_t>(TransferCode.size());
    PeImage image64 = image32;
    image64.Pe32Plus = true;
    image64.ImageBase = 0x140000000;
    image64.Sections.push_back({".reloc", 0x7000, 0x42000040, Bytes(8, 0)});
    const Case cases[] = {
        {false,
         {"* Referenced by CALL at :00401000",
          "* Referenced by JUMP at :00401005(C) :00401009(C) :00401012(C) :00401018(C) :0040101A(U)", Separator,
          test::CodeLine(0x401010, "8BEC", "mov ebp, esp")}},
        {true,
         {"* Referenced by CALL at :0000000140001000",
          "* Referenced by JUMP at :0000000140001005(C) :0000000140001009(C) :0000000140001012(C)",
          "          | :0000000140001018(C) :000000014000101A(U)", Separator,
          test::CodeLine64(0x140001010, "8BEC", "mov ebp, esp")}},
    };
    for (const Case& c : cases) {
        auto w = test::WalkPeWithXrefs(c.Wide ? image64 : image32);
        ASSERT_TRUE(w->Result.Loaded);
        EXPECT_EQ(BlockAndLine(*w), c.Expected) << c.Wide;
        // No other block: the jump into the middle of a line and the one out of the code have none.
        EXPECT_EQ(CountReferenceLines(*w), 2) << c.Wide;
        EXPECT_EQ(w->S().Walk.TargetsInsideLines, 1u) << c.Wide;
        EXPECT_EQ(w->S().Walk.TargetsOutsideCode, 1u) << c.Wide;
        // The block's lines carry their mark; the blank line before them does not.
        const ListingStore& st = w->S().Listing;
        const auto at = static_cast<std::uint32_t>(w->Find(c.Expected[0]));
        EXPECT_EQ(w->Lines[at - 1], "");
        EXPECT_EQ(LineKind(st, at - 1), 0u);
        for (std::uint32_t n = at; n < at + c.Expected.size() - 1; ++n)
            EXPECT_EQ(LineKind(st, n), CrossRefMark) << w->Lines[n];
    }
}

// More sources than one line takes: the line is filled up to 100 characters, then continued.
TEST(CrossReferences, LongBlocksWrapWithinOneHundredCharacters) {
    Bytes code = {0x90};
    for (int i = 0; i < 9; ++i) {
        const auto back = static_cast<std::uint8_t>(-(1 + 5 * (i + 1)));
        code.insert(code.end(), {0xE8, back, 0xFF, 0xFF, 0xFF}); // call the nop
    }
    code.push_back(0xC3);
    PeImage image = test::CodeImage(code, 0x1800);
    image.Sections[0].RawSize = static_cast<std::uint32_t>(code.size());
    auto w = test::WalkPeWithXrefs(image);
    ASSERT_TRUE(w->Result.Loaded);
    const std::vector<std::string> expected = {
        "* Referenced by CALL at :00401001 :00401006 :0040100B :00401010 :00401015 :0040101A :0040101F",
        "          | :00401024 :00401029", Separator, test::CodeLine(0x401000, "90", "nop")};
    EXPECT_EQ(BlockAndLine(*w), expected);
    EXPECT_LE(expected[0].size(), 100u);
    EXPECT_GT(expected[0].size() + 10, 100u); // one more address would pass 100
}

// The chunked walk (and the first pass in pieces) writes the blocks the walk in order writes,
// byte for byte: over small functions that call and jump, and over a function called from
// everywhere, whose block runs to thousands of lines.
TEST(CrossReferences, TheChunkedWalkWritesTheSameBlocks) {
    Bytes small;
    for (int i = 0; i < 4096; ++i)
        small.insert(small.end(), {0x55, 0x8B, 0xEC, 0x74, 0x02, 0xEB, 0xF9, 0xE8, 0xF4, 0xFF, 0xFF, 0xFF, 0x5D, 0xC3});
    // 65,000 calls on either side of a ret in the middle of the code, all calling it.
    Bytes everywhere;
    const std::uint32_t middle = 65000 * 5;
    for (std::uint32_t i = 0; i < 130001; ++i) {
        const std::uint32_t at = i * 5 - (i > 65000 ? 4 : 0);
        if (i == 65000) {
            everywhere.push_back(0xC3);
            continue;
        }
        const std::uint32_t rel = middle - (at + 5);
        everywhere.insert(everywhere.end(),
                          {0xE8, static_cast<std::uint8_t>(rel), static_cast<std::uint8_t>(rel >> 8),
                           static_cast<std::uint8_t>(rel >> 16), static_cast<std::uint8_t>(rel >> 24)});
    }
    const std::pair<const Bytes*, std::string> cases[] = {{&small, "* Referenced by JUMP at :00401005(U)"},
                                                          {&everywhere,
                                                           "* Referenced by CALL at :00401000 :00401005 "
                                                           ":0040100A :0040100F :00401014 :00401019 :0040101E"}};
    for (const auto& [code, expected] : cases) {
        PeImage image = test::CodeImage(*code, 0x1800);
        image.Sections[0].RawSize = static_cast<std::uint32_t>(code->size());
        const Bytes file = fixtures::BuildPe(image);
        std::vector<std::string> listings[2];
        for (int chunked = 0; chunked < 2; ++chunked) {
            test::TempDir dir;
            test::ScriptedHost host;
            test::LoadResult r;
            r.Opened = OpenInputFile(r.State->Input, dir.Write("image.exe", file));
            const FlatWalkPlan plan{.Threads = chunked ? 4u : 1u, .ChunkBytes = chunked ? 4096u : 0u};
            ASSERT_TRUE(r.Opened && test::LoadOpened(*r.State, host, LoadMode::Full, plan, true));
            listings[chunked] = test::ListingLines(r.State->Listing);
            ReleaseAll(*r.State);
        }
        EXPECT_TRUE(listings[0] == listings[1]) << expected;
        EXPECT_GT(std::count(listings[0].begin(), listings[0].end(), expected), 0) << expected;
    }
}

// An unstripped MinGW program: each function of its source has its banner, right above the
// block of its callers when it has any, and the classic listing has neither.
TEST(CrossReferences, FunctionsOfAnUnstrippedProgramGetTheirBannersAndCallers) {
    for (const char* program : {ZORBIX_MINGW_DIR "/names.exe", ZORBIX_MINGW64_DIR "/names.exe"}) {
        const std::string text = test::ReadFileText(program);
        const Bytes bytes(text.begin(), text.end());
        auto w = test::WalkBytes(bytes, "names.exe", UINT64_MAX, true);
        auto classic = test::WalkBytes(bytes, "names.exe");
        ASSERT_TRUE(w->Result.Loaded && classic->Result.Loaded) << program;
        struct Function {
            const char* Name;
            bool Called;
        };
        for (const Function f : {Function{"main", true},
                                 {"square", true},
                                 {"cube", true},
                                 {"ScaleAll", true},
                                 {"geometry::area(int, int)", true},
                                 {"geometry_sum", true}}) {
            const std::string banner =
                std::string("//******************** Function ") + f.Name + " ********************";
            const long at = w->Find(banner);
            ASSERT_GE(at, 0) << program << " " << f.Name;
            EXPECT_EQ(LineKind(w->S().Listing, static_cast<std::uint32_t>(at)), BannerMark);
            EXPECT_EQ(w->Lines[at + 1].rfind(":", 0) == 0 || w->Lines[at + 1].empty(), true);
            if (f.Called) {
                EXPECT_EQ(w->Lines[at + 2].rfind("* Referenced by CALL at :", 0), 0u) << program << " " << f.Name;
            }
            EXPECT_EQ(classic->Find(banner), -1);
        }
        EXPECT_EQ(CountReferenceLines(*classic),
                  std::count_if(classic->Lines.begin(), classic->Lines.end(),
                                [](const std::string& l) { return l.rfind("* Reference To:", 0) == 0; }));
    }
}

} // namespace
} // namespace zorbix
