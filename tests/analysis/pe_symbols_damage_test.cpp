// Which COFF symbol records name a function, and damaged symbol tables: each case builds an
// image, may damage its bytes, and lists the names that must come out of it. The sound symbols
// of a damaged table are kept; the rest are left out without a word.
#include <gtest/gtest.h>

#include <functional>

#include "analysis/function_names.h"
#include "analysis/pe_test_support.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeSymbol;

// The COFF storage classes of symbols seen by other object files and of symbols local to one.
constexpr std::uint8_t External = 2, Static = 3;
constexpr std::uint32_t NewHeader = 0x80; // SmallProgram's
// The PointerToSymbolTable field: 4 bytes of PE signature and 8 bytes into the file header, so
// 0x8C in the built file.
constexpr std::uint32_t PointerField = NewHeader + 0x0C;

// SmallProgram: ".text" (code, 0x20 bytes in 0x200 of the file) at 0x1000, ".data" at 0x2000,
// ".reloc" at 0x3000.
fixtures::PeImage ImageWith(std::vector<PeSymbol> symbols) {
    fixtures::PeImage image = test::SmallProgram();
    image.Symbols = std::move(symbols);
    return image;
}

// The names, in address order, that ReadFunctionNames finds in bytes.
std::vector<std::string> NamesIn(const Bytes& bytes) {
    // Damage to the symbols must not stop the image from loading, so the load is checked for every
    // case, the damaged ones included.
    auto pe = test::LoadPeBytes(bytes);
    EXPECT_TRUE(pe->Result.Loaded);
    std::vector<std::string> out;
    for (const FunctionName& n : ReadFunctionNames(pe->S().Input, pe->S().Image).ByAddress)
        out.push_back(n.Name);
    return out;
}

// Puts the four little-endian bytes together: 00 06 00 00 gives 0x600. It reads the built file,
// because the position is settled only when the image is laid out.
std::uint32_t SymbolTableAt(const Bytes& b) {
    return static_cast<std::uint32_t>(b[PointerField] | b[PointerField + 1] << 8 | b[PointerField + 2] << 16 |
                                      b[PointerField + 3] << 24);
}

// A case can be spoiled in two ways: through fields of Image, which the builder then writes out,
// or through Damage, which changes the finished bytes. Expected is in address order.
struct Case {
    const char* What;
    fixtures::PeImage Image;
    std::function<void(Bytes&)> Damage; // may be empty
    std::vector<std::string> Expected;
};

TEST(CoffSymbols, FunctionRecordsOfCodeObjectsOnly) {
    // A symbol is given as name, offset in its object, object number, type, storage class and
    // auxiliary count; with only name and offset it counts as an external function of object 1. In
    // the type, bits 0x30 tell a function (0x20) from a pointer (0x10), and the low four bits are
    // the base type. Offset 0x1FF is the last byte of the 0x200 that ".text" has in the file.
    // "_aux1" and "_aux2" would be sound symbols, but "_first" claims them as its auxiliary
    // records.
    const std::vector<Case> cases = {
        {"function types of any base type",
         ImageWith({{"_f", 0x10, 1, 0x20}, {"_g", 0x11, 1, 0x24}, {"_p", 0x12, 1, 0x10}, {"_n", 0x13, 1, 0}}),
         {},
         {"f", "g"}},
        {"EXTERNAL and STATIC, not labels, .bf records or weak externals",
         ImageWith({{"_e", 0x10, 1, 0x20, External},
                    {"_s", 0x11, 1, 0x20, Static},
                    {"_l", 0x12, 1, 0x20, 6},
                    {".bf", 0x13, 1, 0x20, 101},
                    {"_w", 0x14, 1, 0x20, 105}}),
         {},
         {"e", "s"}},
        {"defined in a code object",
         ImageWith({{"_undef", 0, 0},
                    {"_abs", 0x10, -1},
                    {"_debug", 0x10, -2},
                    {"_data", 0x10, 2},
                    {"_past", 0x10, 4},
                    {"_code", 0x10, 1}}),
         {},
         {"code"}},
        {"within the object's extent", ImageWith({{"_last", 0x1FF}, {"_beyond", 0x200}}), {}, {"last"}},
        {"auxiliary records stepped over, however they read",
         ImageWith({{"_first", 0x10, 1, 0x20, External, 2}, {"_aux1", 0x20}, {"_aux2", 0x30}, {"_after", 0x40}}),
         {},
         {"first", "after"}},
        {"long and short names",
         ImageWith({{"_eightch", 0x10}, {"_a_longer_name", 0x20}, {"_another_long_one", 0x30}}),
         {},
         {"eightch", "a_longer_name", "another_long_one"}},
        {"no symbol table", test::SmallProgram(), {}, {}},
    };
    for (const Case& c : cases) {
        Bytes bytes = fixtures::BuildPe(c.Image);
        EXPECT_EQ(NamesIn(bytes), c.Expected) << c.What;
    }
}

// Three symbols, the first two with long names; the string table ends the file.
fixtures::PeImage ThreeSymbols() {
    // The string table is 4 bytes of size, then "_long_name_one" with its terminator (15 bytes) at
    // offset 4 and "_long_name_two" at 19. "_short" fits the record's 8-byte name field and needs
    // no string table, so it survives damage there.
    return ImageWith({{"_long_name_one", 0x10}, {"_long_name_two", 0x20}, {"_short", 0x30}});
}

TEST(CoffSymbols, DamagedTablesKeepTheSoundSymbols) {
    // Changes the description before BuildPe runs, so the false value lands in the built file.
    auto withImage = [](auto change) {
        fixtures::PeImage image = ThreeSymbols();
        change(image);
        return image;
    };
    // The string table starts right after the last counted record, so a false count moves it out
    // of reach and loses the long names only. A size of 4 + 15 + 5 = 24 ends five characters into
    // the second name. The shortened file keeps one whole 18-byte record and 10 bytes of the next.
    // The name "\0ab" is built with its length, since a plain literal would end at the zero byte.
    const std::vector<Case> cases = {
        {"table past the file's end",
         withImage([](fixtures::PeImage& i) { i.PointerToSymbolTable = 0x7FFFFFF0; }),
         {},
         {}},
        {"table at offset 0", withImage([](fixtures::PeImage& i) { i.PointerToSymbolTable = 0; }), {}, {}},
        {"count in the billions: the records the file holds, the string table out of reach",
         withImage([](fixtures::PeImage& i) { i.NumberOfSymbols = 0xFFFFFFFF; }),
         {},
         {"short"}},
        {"string table size past the file's end",
         withImage([](fixtures::PeImage& i) { i.StringTableSize = 0xFFFFFFF0; }),
         {},
         {"long_name_one", "long_name_two", "short"}},
        {"string table size below its own field",
         withImage([](fixtures::PeImage& i) { i.StringTableSize = 2; }),
         {},
         {"short"}},
        {"string table size cutting the second name",
         withImage([](fixtures::PeImage& i) { i.StringTableSize = 4 + 15 + 5; }),
         {},
         {"long_name_one", "short"}},
        {"name offsets past the table and into its size",
         ImageWith({{"_x", 0x10, 1, 0x20, External, 0, 0x10000},
                    {"_y", 0x20, 1, 0x20, External, 0, 0},
                    {"_long_enough", 0x30}}),
         {},
         {"long_enough"}},
        {"the last name without its terminator",
         ThreeSymbols(),
         [](Bytes& b) { b.pop_back(); },
         {"long_name_one", "short"}},
        {"the file ending in the last record",
         ImageWith({{"_kept", 0x10}, {"_cut", 0x20}}),
         [](Bytes& b) { b.resize(SymbolTableAt(b) + 18 + 10); },
         {"kept"}},
        {"an empty short name", ImageWith({{std::string("\0ab", 3), 0x10}, {"_named", 0x20}}), {}, {"named"}},
        {"auxiliary count past the end",
         ImageWith({{"_a", 0x10}, {"_b", 0x20, 1, 0x20, External, 255}}),
         {},
         {"a", "b"}},
    };
    for (const Case& c : cases) {
        Bytes bytes = fixtures::BuildPe(c.Image);
        // Most cases leave Damage empty, and calling an empty std::function throws.
        if (c.Damage) c.Damage(bytes);
        EXPECT_EQ(NamesIn(bytes), c.Expected) << c.What;
    }
}

} // namespace
} // namespace zorbix
