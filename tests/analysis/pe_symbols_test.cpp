// Function names from a PE image's own tables: built images for the naming and trust rules and
// the lookups, and the unstripped MinGW programs (i686 and x86-64) checked against the function
// symbols the cross objdump lists for the same files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "analysis/function_names.h"
#include "analysis/pe_test_support.h"

namespace zorbix {
namespace {

using fixtures::PeSymbol;

// The COFF storage classes; where both kinds name one address, the external symbol wins.
constexpr std::uint8_t External = 2, Static = 3;

// An address and its name, without whatever else a FunctionName holds. The defaulted comparison is
// what lets EXPECT_EQ compare whole lists.
struct Named {
    std::uint32_t Address;
    std::string Name;
    bool operator==(const Named&) const = default;
};

void PrintTo(const Named& n, std::ostream* os) { *os << std::hex << n.Address << " " << n.Name; }

// Keeps the order of ByAddress, so comparing the result checks the sorting as well as the names.
std::vector<Named> Entries(const FunctionNames& names) {
    std::vector<Named> out;
    for (const FunctionName& n : names.ByAddress)
        out.push_back({n.Address, n.Name});
    return out;
}

// SmallProgram (".text" at 0x1000, ".data" at 0x2000) with the symbols, and with the exports in
// ".edata" at 0x3000 when exports name a DLL.
fixtures::PeImage ImageWithSymbols(std::vector<PeSymbol> symbols, bool pe32Plus = false,
                                   const fixtures::PeExports& exports = {}) {
    fixtures::PeImage image;
    if (exports.DllName.empty()) {
        image = test::SmallProgram();
    } else {
        // The export data contains RVAs of its own parts, so it must be built for the same
        // address, 0x3000, at which the object is placed on the next line.
        const fixtures::PeExportData e = fixtures::BuildExports(0x3000, exports);
        image = test::SmallProgram({{".edata", 0x3000, fixtures::PeData, e.Data}});
        image.ExportDirectoryRva = e.DirectoryRva;
        image.ExportDirectorySize = e.DirectorySize;
    }
    image.Pe32Plus = pe32Plus;
    // This base does not fit in 32 bits, which is why names of a PE32+ image are listed at RVAs:
    // offset 0x10 of ".text" is 0x1010 here, but 0x401010 in the 32-bit image.
    if (pe32Plus) image.ImageBase = 0x140000000;
    image.Symbols = std::move(symbols);
    return image;
}

// Reads the tables afresh on each call, so a setting changed in the loaded image takes effect on
// the next one.
FunctionNames NamesOf(test::LoadedPe& pe) { return ReadFunctionNames(pe.S().Input, pe.S().Image); }

// One image and the full list of names it must give, in address order. Exports without a DLL name
// mean an image without an export table.
struct NamingCase {
    const char* What;
    std::vector<PeSymbol> Symbols;
    std::vector<Named> Expected;
    bool Pe32Plus = false;
    fixtures::PeExports Exports = {};
};

TEST(FunctionNames, NamedAsTheCompilersMeant) {
    // Has to stay longer than MaxFunctionNameLength, or the case for long names would cut nothing.
    const std::string longName(300, 'x');
    // On i386 one leading underscore goes first and demangling follows, so "__ZN8..." is read as
    // "_ZN8..."; a lone "_" stays, as nothing would be left of it. Escaping works byte by byte: C3
    // A9 becomes two escapes, not one character. In the first export case the table's slots are
    // 0x1010, 0x1020 and 0x2000: "Outer" replaces "inner", the unnamed slot leaves "other" in
    // place, and "Data" drops out because 0x2000 lies in ".data".
    const std::vector<NamingCase> cases = {
        {"i386 C names lose their underscore", {{"_main", 0x10}, {"_", 0x20}}, {{0x401010, "main"}, {0x401020, "_"}}},
        {"stdcall keeps its argument size", {{"_WinMain@16", 0x10}}, {{0x401010, "WinMain@16"}}},
        {"fastcall and MSVC names as stored",
         {{"@fast@8", 0x10}, {"?f@@YAHXZ", 0x20}},
         {{0x401010, "@fast@8"}, {0x401020, "?f@@YAHXZ"}}},
        {"Itanium names demangled", {{"__ZN8geometry4areaEii", 0x10}}, {{0x401010, "geometry::area(int, int)"}}},
        {"x86-64: RVAs, no underscore dropped, Itanium demangled",
         {{"_start", 0x10}, {"_ZN8geometry4areaEii", 0x20}},
         {{0x1010, "_start"}, {0x1020, "geometry::area(int, int)"}},
         true},
        {"a name the runtime cannot read stays", {{"__Z3foo!", 0x10}}, {{0x401010, "_Z3foo!"}}},
        {"Borland names demangled", {{"@Foo@bar$qv", 0x10}}, {{0x401010, "Foo::bar(void)"}}},
        {"other bytes than printable ASCII escaped",
         {{"_bad\x01name", 0x10}, {"_caf\xC3\xA9", 0x20}},
         {{0x401010, "bad\\u0001name"}, {0x401020, "caf\\u00C3\\u00A9"}}},
        {"long names cut", {{"_" + longName, 0x10}}, {{0x401010, std::string(MaxFunctionNameLength, 'x')}}},
        {"sorted by address",
         {{"_b", 0x30}, {"_a", 0x10}, {"_c", 0x20}},
         {{0x401010, "a"}, {0x401020, "c"}, {0x401030, "b"}}},
        // Where several name one address.
        {"EXTERNAL before STATIC", {{"_local", 0x10, 1, 0x20, Static}, {"_public", 0x10}}, {{0x401010, "public"}}},
        {"the first of a kind",
         {{"_one", 0x10, 1, 0x20, Static}, {"_two", 0x10, 1, 0x20, Static}},
         {{0x401010, "one"}}},
        {"exports before symbols, unnamed and data exports left out",
         {{"_inner", 0x10}, {"_other", 0x20}},
         {{0x401010, "Outer"}, {0x401020, "other"}},
         false,
         {"image.dll", 1, {0x1010, 0x1020, 0x2000}, {{"Outer", 0}, {"Data", 2}}}},
        {"x86-64 exports at RVAs",
         {{"inner", 0x10}},
         {{0x1010, "Outer"}, {0x1018, "Second"}},
         true,
         {"image.dll", 1, {0x1010, 0x1018}, {{"Outer", 0}, {"Second", 1}}}},
    };
    for (const NamingCase& c : cases) {
        auto pe = test::LoadPe(ImageWithSymbols(c.Symbols, c.Pe32Plus, c.Exports));
        ASSERT_TRUE(pe->Result.Loaded) << c.What;
        EXPECT_EQ(Entries(NamesOf(*pe)), c.Expected) << c.What;
    }
}

TEST(FunctionNames, DemanglingOffKeepsTheStoredNames) {
    auto pe = test::LoadPe(ImageWithSymbols({{"__ZN8geometry4areaEii", 0x10}, {"@Foo@bar$qv", 0x20}}));
    // Set after loading and before the names are read. Only demangling stops: the i386 underscore
    // is still dropped, so "__ZN8..." comes out as "_ZN8...".
    pe->S().Image.DemangleNames = false;
    EXPECT_EQ(Entries(NamesOf(*pe)),
              (std::vector<Named>{{0x401010, "_ZN8geometry4areaEii"}, {0x401020, "@Foo@bar$qv"}}));
}

// The symbols are chosen to collide: "main" begins another name, "square" stands at two addresses,
// and "square" and "scale" share their first letter.
TEST(FunctionNames, FoundByNameExactlyThenByTheOnlyBeginning) {
    auto pe = test::LoadPe(ImageWithSymbols({{"_main", 0x10},
                                             {"_mainCRTStartup", 0x20},
                                             {"_square", 0x30, 1, 0x20, Static},
                                             {"_square", 0x40, 1, 0x20, Static},
                                             {"_scale", 0x50},
                                             {"__ZN8geometry4areaEii", 0x60}}));
    const FunctionNames names = NamesOf(*pe);
    struct Case {
        const char* Text;
        // Empty when the text must find nothing.
        std::optional<std::uint32_t> Address;
    };
    // An exact match wins outright; otherwise the text must begin exactly one distinct name,
    // however many addresses that name has. The names searched are the shown ones, so "geometry::"
    // finds the demangled function. Empty text finds nothing.
    const std::vector<Case> cases = {
        {"main", 0x401010},   // exact, though another name begins so too
        {"mainC", 0x401020},  // the only beginning
        {"square", 0x401030}, // the lowest address of a name given twice
        {"squ", 0x401030},    // one name, at two addresses
        {"s", std::nullopt},  // two names begin so
        {"geometry::", 0x401060},
        {"", std::nullopt},
        {"Main", std::nullopt}, // names are told apart by case
        {"mainCRTStartupX", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<FunctionName> found = FindFunctionByName(names, c.Text);
        // Stops the test on a mismatch, so that below a found entry always has an expected address
        // to compare with.
        ASSERT_EQ(found.has_value(), c.Address.has_value()) << c.Text;
        if (found) {
            EXPECT_EQ(found->Address, *c.Address) << c.Text;
        }
    }
}

TEST(FunctionNames, CursorFollowsAWalkAndLooksBackAfresh) {
    auto pe = test::LoadPe(ImageWithSymbols({{"_a", 0x10}, {"_b", 0x14}, {"_c", 0x80}, {"_d", 0x1F0}}));
    const FunctionNames names = NamesOf(*pe);
    FunctionNameCursor cursor(names);
    // Holds strings of its own, because the cursor hands out views and not copies.
    std::map<std::uint32_t, std::string> seen;
    // Asks for every address of the 0x200 bytes of ".text". Exactly four hits are expected, so a
    // name counts at its own address only and not for the bytes after it.
    for (std::uint32_t address = 0x401000; address < 0x401200; ++address)
        if (const std::optional<std::string_view> name = cursor.At(address)) seen[address] = *name;
    EXPECT_EQ(seen, (std::map<std::uint32_t, std::string>{
                        {0x401010, "a"}, {0x401014, "b"}, {0x401080, "c"}, {0x4011F0, "d"}}));
    // A walk that starts again, asks twice, or leaps ahead.
    EXPECT_EQ(cursor.At(0x401014), "b");
    EXPECT_EQ(cursor.At(0x401014), "b");
    // One step back, to an address between "a" and "b": the cursor must give up its position and
    // still find no name there.
    EXPECT_EQ(cursor.At(0x401013), std::nullopt);
    EXPECT_EQ(cursor.At(0x401010), "a");
    // Leaps over "b" and "c" in one call; the next call goes back to one of those passed over.
    EXPECT_EQ(cursor.At(0x4011F0), "d");
    EXPECT_EQ(cursor.At(0x401080), "c");
    // Past the last name, where the cursor has run out of entries.
    EXPECT_EQ(cursor.At(0x401300), std::nullopt);
}

// ---- The MinGW names program against objdump ----

std::string RunCommand(const std::string& command) {
    // Stays empty when the command cannot be started. Its exit status is not reported either, so
    // the caller has to notice a failure by the missing text.
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char block[4096];
        while (std::size_t n = std::fread(block, 1, sizeof block, p))
            out.append(block, n);
        ::pclose(p);
    }
    return out;
}

// The function symbols objdump -t lists in code sections (type 0x20 with any base type, storage
// class EXTERNAL or STATIC), by listing address, each with its names in table order.
std::map<std::uint32_t, std::vector<std::string>> DumpedFunctions(const std::string& objdump, const std::string& path) {
    // One run gives sections, header values and symbols together. The loop works out each address
    // as it meets the symbol, so it depends on the file format line, the section rows and
    // ImageBase coming before the symbol table.
    std::istringstream in(RunCommand("'" + objdump + "' -h -p -t '" + path + "'"));
    const std::regex section(R"(^\s+(\d+) \S+\s+[0-9a-f]+\s+([0-9a-f]+)\s+[0-9a-f]+\s+[0-9a-f]+\s+2\*\*\d+$)");
    const std::regex imageBase(R"(^ImageBase\s+([0-9a-f]+)$)");
    // Captures section number, type, storage class, value and name. "[  5](sec  1)(fl 0x00)(ty
    // 20)(scl   2) (nx 1) 0x00000010 _main" gives 1, 20, 2, 10 and "_main"; type and value are
    // hexadecimal, the class is decimal.
    const std::regex symbol(
        R"(^\[\s*\d+\]\(sec\s+(-?\d+)\)\(fl 0x[0-9a-f]+\)\(ty\s+([0-9a-f]+)\)\(scl\s+(\d+)\) \(nx \d+\) 0x([0-9a-f]+) (.+)$)");
    std::map<int, std::uint64_t> codeVma; // by section number, from 1
    std::uint64_t base = 0;
    bool is64 = false;
    std::map<std::uint32_t, std::vector<std::string>> functions;
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.find("file format pei-x86-64") != std::string::npos) is64 = true;
        if (std::regex_match(line, m, section)) {
            // The section rows count from 0 but symbols count sections from 1, so row 0 is stored
            // as section 1.
            const int number = std::stoi(m[1]) + 1;
            const std::uint64_t vma = std::stoull(m[2], nullptr, 16);
            std::string flags;
            std::getline(in, flags);
            // Only code sections are stored, so being in the map is the test for code used on the
            // symbols below.
            if (flags.find("CODE") != std::string::npos) codeVma[number] = vma;
        } else if (std::regex_match(line, m, imageBase)) {
            base = std::stoull(m[1], nullptr, 16);
        } else if (std::regex_match(line, m, symbol)) {
            const int sec = std::stoi(m[1]);
            const unsigned type = std::stoul(m[2], nullptr, 16), storage = std::stoul(m[3]);
            // Type 0x24 passes, as 0x24 & 0x30 is 0x20, while the pointer type 0x10 does not.
            // Undefined, absolute and debug symbols have section numbers 0, -1 and -2, which are
            // never in codeVma.
            if ((type & 0x30) != 0x20 || (storage != 2 && storage != 3) || !codeVma.count(sec)) continue;
            // The symbol's value is an offset in its section. 0x401000 + 0x10 is listed as
            // 0x401010; in a PE32+ file 0x140001000 + 0x10 less the base 0x140000000 is listed as
            // 0x1010.
            const std::uint64_t vma = codeVma[sec] + std::stoull(m[4], nullptr, 16);
            functions[static_cast<std::uint32_t>(is64 ? vma - base : vma)].push_back(m[5]);
        }
    }
    return functions;
}

struct NamesProgram {
    bool Is64;
    // The shown name of each function of the source, by the name objdump gives its symbol.
    std::vector<std::pair<std::string, std::string>> Functions;
};

class MingwNamesProgram : public ::testing::TestWithParam<NamesProgram> {};

TEST_P(MingwNamesProgram, EveryFunctionSymbolNamedAtItsAddress) {
    const NamesProgram& p = GetParam();
    const std::string path = p.Is64 ? test::Mingw64Program("names.exe") : test::MingwProgram("names.exe");
    ASSERT_FALSE(path.empty());
    const auto dumped = DumpedFunctions(p.Is64 ? ZORBIX_MINGW64_OBJDUMP : ZORBIX_MINGW_OBJDUMP, path);
    // Guards against a dump that failed or was not understood, which would leave little or nothing
    // to compare with.
    ASSERT_GT(dumped.size(), 50u); // the runtime's functions and the source's

    test::TempDir dir;
    test::ScriptedHost host;
    test::LoadResult r = test::LoadFile(path, host, LoadMode::HeadersOnly);
    ASSERT_TRUE(r.Loaded);
    const FunctionNames names = ReadFunctionNames(r.State->Input, r.State->Image);
    // Compares addresses only, and in both directions: a missing function fails as much as a
    // surplus one. The dump may have several names for an address, so the names are checked
    // separately below.
    std::set<std::uint32_t> listed, expected;
    for (const FunctionName& n : names.ByAddress)
        listed.insert(n.Address);
    for (const auto& [address, symbols] : dumped)
        expected.insert(address);
    // The one export names a function that has a symbol too.
    EXPECT_EQ(listed, expected);

    // The dump turned round, from symbol to address. A name that occurs at several addresses keeps
    // the highest, since the map is walked upwards and later entries overwrite; the symbols listed
    // in Functions should therefore be unique in the program.
    std::map<std::string, std::uint32_t> addressOf;
    for (const auto& [address, symbols] : dumped)
        for (const std::string& s : symbols)
            addressOf[s] = address;
    FunctionNameCursor cursor(names);
    for (const auto& [symbol, shown] : p.Functions) {
        // Comes before the lookups with [], which would quietly add an unknown symbol at address
        // 0.
        ASSERT_TRUE(addressOf.count(symbol)) << symbol;
        // The functions are not listed by address, so the cursor is also made to jump back and
        // forth here.
        EXPECT_EQ(cursor.At(addressOf[symbol]), shown) << symbol;
        // The way back: the shown name must lead to the same address the symbol has.
        const std::optional<FunctionName> found = FindFunctionByName(names, shown);
        ASSERT_TRUE(found) << shown;
        EXPECT_EQ(found->Address, addressOf[symbol]) << shown;
    }
    ReleaseAll(*r.State);
}

// Each pair is the symbol as objdump prints it and the name to be shown. The i686 symbols carry
// the underscore and the "@8" of their calling conventions, the x86-64 ones do not. "scale_counts"
// is shown as "ScaleAll" because that is its export name, and exports go before symbols. The test
// name depends on the width alone, so each width can appear once.
INSTANTIATE_TEST_SUITE_P(
    Programs, MingwNamesProgram,
    ::testing::Values(NamesProgram{false,
                                   {{"_main", "main"},
                                    {"_square", "square"},
                                    {"_cube", "cube"},
                                    {"_scale_counts", "ScaleAll"},
                                    {"_add_stdcall@8", "add_stdcall@8"},
                                    {"@add_fastcall@8", "@add_fastcall@8"},
                                    {"__ZN8geometry4areaEii", "geometry::area(int, int)"},
                                    {"__ZN12_GLOBAL__N_15twiceEi", "(anonymous namespace)::twice(int)"},
                                    {"_geometry_sum", "geometry_sum"}}},
                      NamesProgram{true,
                                   {{"main", "main"},
                                    {"square", "square"},
                                    {"cube", "cube"},
                                    {"scale_counts", "ScaleAll"},
                                    {"add_stdcall", "add_stdcall"},
                                    {"add_fastcall", "add_fastcall"},
                                    {"_ZN8geometry4areaEii", "geometry::area(int, int)"},
                                    {"_ZN12_GLOBAL__N_15twiceEi", "(anonymous namespace)::twice(int)"},
                                    {"geometry_sum", "geometry_sum"}}}),
    [](const auto& info) { return info.param.Is64 ? "x64" : "i686"; });

} // namespace
} // namespace zorbix
