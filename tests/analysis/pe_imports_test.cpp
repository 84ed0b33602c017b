// PE imports: the object they are read from, modules with and without lookup tables, imports
// by ordinal, the capacities, name lengths and demangling, and tables that run past the data.
#include <gtest/gtest.h>

#include "analysis/pe_reader.h"
#include "analysis/pe_test_support.h"
#include "demangle/demangle.h"

namespace zorbix {
namespace {

using fixtures::Bytes;
using fixtures::PeData;
using fixtures::PeImportFunction;
using fixtures::PeImportModule;

// Formats a value as the listing's Addr column does, with eight upper-case digits and leading
// zeros, so that expected lines can be built from slot values.
std::string Hex8(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

TEST(PeImports, ReadFromTheObjectThatHoldsTheDirectory) {
    // Imports in ".rdata", and an ".idata" that is the last object: both are listed.
    for (const auto& [object, last] : {std::pair{".rdata", true}, std::pair{".idata", false}}) {
        // The modules have one and two functions, so functions credited to the wrong module would
        // show in the counts.
        const std::vector<PeImportModule> modules = {{"USER32.dll", {{"MessageBoxA", 0x1B1}}},
                                                     {"KERNEL32.dll", {{"ExitProcess", 0x11A}, {"Sleep", 0x56A}}}};
        auto pe = test::LoadPe(test::ProgramImporting(modules, object, last));
        ASSERT_TRUE(pe->Result.Loaded) << object;
        const DisassemblyState& s = pe->S();
        EXPECT_TRUE(s.Image.HasImportSection) << object;
        EXPECT_EQ(s.Image.ImportSectionRva, 0x3000u) << object;
        ASSERT_EQ(s.Image.ImportModuleCount, 2u) << object;
        EXPECT_EQ(s.Image.ImportTable[0].Name, "USER32.dll");
        EXPECT_EQ(s.Image.ImportTable[1].Name, "KERNEL32.dll");
        ASSERT_EQ(s.Image.ImportTable[1].FunctionCount, 2);
        EXPECT_EQ(s.Image.ImportTable[1].Functions[1].Name, "Sleep");
        EXPECT_EQ(s.Image.ImportTable[1].Functions[1].Hint, 0x56A);
        const std::vector<std::string> lines = pe->Lines();
        // The list of modules stands before the details and numbers them from 001, while
        // ImportTable counts from 0.
        EXPECT_EQ(test::LinesBetween(lines, "Number of Imported Modules =    2 (decimal)", test::ImportDetailsBanner),
                  (std::vector<std::string>{"", "   Import Module 001: USER32.dll",
                                            "   Import Module 002: KERNEL32.dll", ""}))
            << object;
    }
}

struct ObjectChoice {
    const char* What;
    std::vector<fixtures::PeSection> Objects; // Name, Rva, Flags, Data, VirtualSize
    // Zero stands for a program without an import directory.
    std::uint32_t DirectoryRva;
    // The index in Objects of the object to be chosen, or -1 if imports can be read from none.
    int Expected;
};

class PeImportObject : public ::testing::TestWithParam<ObjectChoice> {};

// No file is built or loaded: the test fills the object table by hand and asks FindPeImportObject
// alone, so sizes and gaps can be set freely.
TEST_P(PeImportObject, IdataFirstElseTheObjectHoldingTheDirectory) {
    const ObjectChoice& c = GetParam();
    DisassemblyState s;
    s.Image.ObjectCount = static_cast<std::uint16_t>(c.Objects.size());
    for (std::size_t i = 0; i < c.Objects.size(); ++i) {
        const fixtures::PeSection& o = c.Objects[i];
        // ObjectEntry takes the virtual size right after the RVA, unlike PeSection, where flags
        // and data come between. The raw size is 0x200 unless a case sets one, and the case with
        // virtual size 0 depends on that.
        s.Image.ObjectTable[i] = ObjectEntry{o.Name, o.Rva, o.VirtualSize, o.RawSize.value_or(0x200), 0x400, 0};
    }
    s.Image.ImportDirectoryRva = c.DirectoryRva;
    EXPECT_EQ(FindPeImportObject(s.Image), c.Expected) << c.What;
}

// An object named .idata wins even if the directory points elsewhere or is missing. Otherwise the
// directory must lie inside an object: 0x1A00 is past the end of .text at 0x1300 and belongs to
// none, while 0x21F0 is below 0x2000 + 0x200 and belongs to .rdata. For the RVA 0x10, an unchecked
// 0x10 - 0x1000 would wrap to 0xFFFFF010.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeImportObject,
    ::testing::Values(
        ObjectChoice{
            "idata wins over the directory", {{".text", 0x1000}, {".idata", 0x2000}, {".rdata", 0x3000}}, 0x3010, 1},
        ObjectChoice{
            "directory in rdata", {{".text", 0x1000}, {".rdata", 0x2000, 0, {}, 0x800}, {".reloc", 0x3000}}, 0x2100, 1},
        ObjectChoice{"idata as last object", {{".text", 0x1000}, {".idata", 0x2000, 0, {}, 0x100}}, 0x2000, 1},
        ObjectChoice{"no directory, no idata", {{".text", 0x1000}, {".data", 0x2000}}, 0, -1},
        ObjectChoice{"no directory but idata", {{".text", 0x1000}, {".idata", 0x2000}, {".reloc", 0x3000}}, 0, 1},
        ObjectChoice{"directory past every object",
                     {{".text", 0x1000, 0, {}, 0x100}, {".data", 0x2000, 0, {}, 0x100}},
                     0x9000,
                     -1},
        ObjectChoice{"directory in the gap after an object",
                     {{".text", 0x1000, 0, {}, 0x300}, {".data", 0x2000, 0, {}, 0x100}},
                     0x1A00,
                     -1},
        ObjectChoice{
            "virtual size 0: the raw size counts", {{".text", 0x1000}, {".rdata", 0x2000, 0, {}, 0}}, 0x21F0, 1},
        ObjectChoice{"directory below every object", {{".text", 0x1000}}, 0x10, -1}));

TEST(PeImports, ModuleWithoutLookupTableListsAddressAndHintZero) {
    // The false marks a module built without a lookup table, so its names can be reached through
    // the address table alone. The second module has one, for contrast in the same file.
    const std::vector<PeImportModule> modules = {{"OLD.dll", {{"First", 7}, {"Second", 9}}, false},
                                                 {"NEW.dll", {{"Third", 3}}}};
    // The import data is built a second time here just to learn its addresses. They match those in
    // the loaded program because both are laid out from the same modules at RVA 0x3000.
    fixtures::PeImportData data = fixtures::BuildImports(0x3000, modules);
    auto pe = test::LoadPe(test::ProgramImporting(modules));
    ASSERT_TRUE(pe->Result.Loaded);
    const ImportModule& old = pe->S().Image.ImportTable[0];
    ASSERT_EQ(old.FunctionCount, 2);
    for (std::uint32_t i = 0; i < 2; ++i) {
        // The hints 7 and 9 are present in the file, yet zero is expected for a module without a
        // lookup table. The slot address is still filled in, as it depends on the address table
        // only.
        EXPECT_EQ(old.Functions[i].Hint, 0);
        EXPECT_EQ(old.Functions[i].BoundValue, 0u);
        EXPECT_EQ(old.Functions[i].SlotAddress, 0x400000 + data.AddressTableRvas[0] + 4 * i);
    }
    EXPECT_EQ(
        test::ImportFunctionLines(pe->Lines()),
        (std::vector<std::string>{" Addr:00000000 hint(0000) Name: First", " Addr:00000000 hint(0000) Name: Second",
                                  " Addr:" + Hex8(data.SlotValues[1][0]) + " hint(0003) Name: Third"}));
}

TEST(PeImports, ImportsByOrdinalShowNaAndTheOrdinal) {
    // An ordinal entry names no hint/name entry also in a module without a lookup table.
    const std::vector<PeImportModule> modules = {{"WSOCK32.dll", {{"", 0, 23}, {"recv", 0x10}, {"", 0, 0x1FF}}},
                                                 {"NOLOOKUP.dll", {{"", 0, 5}, {"named", 4}}, false}};
    fixtures::PeImportData data = fixtures::BuildImports(0x3000, modules);
    auto pe = test::LoadPe(test::ProgramImporting(modules));
    ASSERT_TRUE(pe->Result.Loaded);
    const DisassemblyState& s = pe->S();
    // The top bit of a 32-bit entry marks an import by ordinal and the low 16 bits hold it, so 23
    // becomes 0x80000000 + 0x17.
    EXPECT_EQ(s.Image.ImportTable[0].Functions[0].BoundValue, 0x80000017u);
    EXPECT_EQ(s.Image.ImportTable[0].Functions[2].SlotAddress, 0x400000 + data.AddressTableRvas[0] + 8);
    // The hint column shows the ordinal where there is no name. Without a lookup table the address
    // is zero for both kinds, but the ordinal 5 is still shown, while the named import loses its
    // hint 4.
    EXPECT_EQ(test::ImportFunctionLines(pe->Lines()),
              (std::vector<std::string>{" Addr:80000017 hint(0017) Name: n/a",
                                        " Addr:" + Hex8(data.SlotValues[0][1]) + " hint(0010) Name: recv",
                                        " Addr:800001FF hint(01FF) Name: n/a", " Addr:00000000 hint(0005) Name: n/a",
                                        " Addr:00000000 hint(0000) Name: named"}));
}

TEST(PeImports, ModulesAndFunctionsPastTheCapacitiesAreDropped) {
    std::vector<PeImportModule> modules;
    for (int m = 0; m < 30; ++m)
        modules.push_back({"M" + std::to_string(m) + ".dll", {{"f", 1}}});
    // The function "f" given to each module above is removed first, so that function number i of
    // this module is fn followed by i, with the hint i.
    modules[3].Functions.clear();
    for (int i = 0; i < 1600; ++i)
        modules[3].Functions.push_back({"fn" + std::to_string(i), static_cast<std::uint16_t>(i)});
    fixtures::PeImportData data = fixtures::BuildImports(0x3000, modules);
    auto pe = test::LoadPe(test::ProgramImporting(modules));
    ASSERT_TRUE(pe->Result.Loaded);
    const DisassemblyState& s = pe->S();
    ASSERT_EQ(s.Image.ImportModuleCount, 25u);
    // Module 3 has more functions than fit, and the modules after it are still read up to the
    // 25th. Dropping functions must not end the walk over the descriptors.
    EXPECT_EQ(s.Image.ImportTable[24].Name, "M24.dll");
    const ImportModule& big = s.Image.ImportTable[3];
    ASSERT_EQ(big.FunctionCount, 1500);
    EXPECT_EQ(big.Functions[1499].Name, "fn1499");
    EXPECT_EQ(big.Functions[1499].Hint, 1499);
    // The last function kept is number 1499, with its slot 4 * 1499 = 5996 bytes into the address
    // table.
    EXPECT_EQ(big.Functions[1499].SlotAddress, 0x400000 + data.AddressTableRvas[3] + 4 * 1499);
    const std::vector<std::string> lines = pe->Lines();
    // Each module is named twice in the listing, once in the list of modules and once above its
    // functions.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "   Import Module 025: M24.dll"), 2);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Import Module 026") != std::string::npos; }),
              0);
    // 24 of the modules kept have one function each, and module 3 has its 1500.
    EXPECT_EQ(test::ImportFunctionLines(lines).size(), 24u + 1500u);
}

TEST(PeImports, NamesAreCutToTheirFields) {
    // The lengths 100, 80 and 79 lie well above, just above and exactly at the limit of 79
    // characters. The module name has 94, so the cut takes its ".dll" away as well.
    const std::string longName(100, 'x'), eighty(80, 'y'), longModule = std::string(90, 'm') + ".dll";
    auto pe =
        test::LoadPe(test::ProgramImporting({{longModule, {{longName, 1}, {eighty, 2}, {std::string(79, 'z'), 3}}}}));
    ASSERT_TRUE(pe->Result.Loaded);
    const ImportModule& m = pe->S().Image.ImportTable[0];
    EXPECT_EQ(m.Name, longModule.substr(0, 79));
    EXPECT_EQ(m.Functions[0].Name, longName.substr(0, 79));
    // An 80-character name would not leave room for its end in an 80-byte slot.
    EXPECT_EQ(m.Functions[1].Name, eighty.substr(0, 79));
    EXPECT_EQ(m.Functions[2].Name, std::string(79, 'z'));
}

TEST(PeImports, NamesBeginningWithAtAreDemangled) {
    // Both names carry the "$qr" of a mangled name, but the second lacks the leading "@" and must
    // stay as it is even with demangling on.
    const std::string mangled = "@TWindow@Paint$qr3TDCir5TRect", plain = "Paint$qr3TDC";
    const std::vector<PeImportModule> modules = {{"@OWL.dll", {{mangled, 1}, {plain, 2}}}};
    for (bool demangle : {true, false}) {
        test::TempDir dir;
        test::ScriptedHost host;
        DisassemblyState s;
        ASSERT_TRUE(OpenInputFile(s.Input, dir.Write("owl.exe", fixtures::BuildPe(test::ProgramImporting(modules)))));
        // The request is filled in here because the two passes differ in its DemangleNames; the
        // file loaded is the same in both.
        LoadRequest request = LoadFrom(dir.Path().string());
        request.Mode = LoadMode::HeadersOnly;
        request.DemangleNames = demangle;
        ASSERT_TRUE(AnalyseFile(s, host, request));
        EXPECT_EQ(s.Image.ImportTable[0].Functions[0].Name, demangle ? DemangleName(mangled) : mangled);
        EXPECT_EQ(s.Image.ImportTable[0].Functions[1].Name, plain);
        EXPECT_EQ(s.Image.ImportTable[0].Name, "@OWL.dll"); // module names are not function names
        ReleaseAll(s);
    }
}

// The import data of one module, damaged by change, loaded from ".idata".
std::unique_ptr<test::LoadedPe> LoadDamagedImports(const std::vector<PeImportModule>& modules,
                                                   void (*change)(fixtures::PeImportData&)) {
    fixtures::PeImportData data = fixtures::BuildImports(0x3000, modules);
    // The change is made before the object is built from the bytes, so the object and its
    // directory stay sound and just the import data is damaged. Offsets in Data are RVAs less
    // 0x3000.
    change(data);
    fixtures::PeImage image = test::SmallProgram({{".idata", 0x3000, PeData, data.Data}});
    image.ImportDirectoryRva = data.DirectoryRva;
    return test::LoadPe(image);
}

// A descriptor has 20 bytes with the module name's RVA at offset 12, so 20 + 12 is the name of
// B.dll. A.dll before it is intact and is dropped all the same, and the load succeeds without a
// message.
TEST(PeImports, ModuleNameOutsideTheImageDropsAllImports) {
    auto pe = LoadDamagedImports({{"A.dll", {{"a", 1}}}, {"B.dll", {{"b", 2}}}},
                                 [](fixtures::PeImportData& d) { fixtures::PutU32(d.Data, 20 + 12, 0x7FFF0000); });
    ASSERT_TRUE(pe->Result.Loaded);
    EXPECT_EQ(pe->S().Image.ImportModuleCount, 0u);
    EXPECT_TRUE(pe->Host.Messages.empty());
}

TEST(PeImports, ModuleNameBelowTheObjectDropsAllImports) {
    auto pe = LoadDamagedImports({{"A.dll", {{"a", 1}}}},
                                 [](fixtures::PeImportData& d) { fixtures::PutU32(d.Data, 12, 0x2FFF); });
    ASSERT_TRUE(pe->Result.Loaded);
    EXPECT_EQ(pe->S().Image.ImportModuleCount, 0u);
}

TEST(PeImports, TablesRunningPastTheDataEndThere) {
    struct Case {
        const char* What;
        void (*Change)(fixtures::PeImportData&);
        // The number of modules expected to remain, counting those left without functions.
        std::uint32_t Modules;
        std::vector<std::string> FirstModuleFunctions;
    };
    const std::vector<PeImportModule> modules = {{"A.dll", {{"one", 1}, {"two", 2}}}, {"B.dll", {{"three", 3}}}};
    // How much is lost depends on what is damaged. A bad hint/name entry costs one name and keeps
    // its place in the list; a bad lookup table costs the module's functions, even though its
    // address table is intact; a module name past the data ends the list but keeps the modules
    // before it, unlike a name outside the image.
    const Case cases[] = {
        {"intact", [](fixtures::PeImportData&) {}, 2, {"one", "two"}},
        {"hint/name entry outside the data: empty name",
         // Descriptors 0 to 2 take 60 bytes; the lookup table of A.dll follows them.
         [](fixtures::PeImportData& d) { fixtures::PutU32(d.Data, 60 + 4, 0x00F00000); },
         2,
         {"one", ""}},
        {"lookup table outside the data: no functions",
         [](fixtures::PeImportData& d) { fixtures::PutU32(d.Data, 0, 0x00F00000); },
         2,
         {}},
        {"second module name within the image but past the data read",
         [](fixtures::PeImportData& d) { fixtures::PutU32(d.Data, 20 + 12, 0x3000 + 0x300); },
         1,
         {"one", "two"}},
    };
    for (const Case& c : cases) {
        auto pe = LoadDamagedImports(modules, c.Change);
        ASSERT_TRUE(pe->Result.Loaded) << c.What;
        const DisassemblyState& s = pe->S();
        EXPECT_EQ(s.Image.ImportModuleCount, c.Modules) << c.What;
        std::vector<std::string> names;
        // The whole list is compared, so the number of functions and their order are checked along
        // with the names.
        for (const ImportedFunction& f : s.Image.ImportTable[0].Functions)
            names.push_back(f.Name);
        EXPECT_EQ(names, c.FirstModuleFunctions) << c.What;
    }
}

// An ".idata" object of exactly 0x200 raw bytes, filled by fill, with the import directory
// at rva + directory.
std::unique_ptr<test::LoadedPe> LoadRawImportObject(std::uint32_t directory, void (*fill)(Bytes&, std::uint32_t rva)) {
    const std::uint32_t rva = 0x3000;
    // 0x200 bytes fill the object's raw data exactly, with no padding behind them. Padding would
    // supply the zero entry whose absence the tests are about.
    Bytes data(0x200, 0);
    fill(data, rva);
    fixtures::PeImage image = test::SmallProgram({{".idata", rva, PeData, data}});
    image.ImportDirectoryRva = rva + directory;
    return test::LoadPe(image);
}

TEST(PeImports, LookupTableWithoutZeroEntryEndsWithTheData) {
    auto pe = LoadRawImportObject(0, [](Bytes& d, std::uint32_t rva) {
        fixtures::PutU32(d, 0, rva + 0x100);  // lookup table
        fixtures::PutU32(d, 12, rva + 0x30);  // module name
        fixtures::PutU32(d, 16, rva + 0x100); // address table
        // The bytes after the letter are zero and end the name. Offset 0x30 also lies clear of the
        // second descriptor, at 0x14 to 0x27, which must stay zero to end the module list.
        d[0x30] = 'E';
        for (std::uint32_t at = 0x100; at < 0x200; at += 4)
            fixtures::PutU32(d, at, 0x80000001);
    });
    ASSERT_TRUE(pe->Result.Loaded);
    const DisassemblyState& s = pe->S();
    ASSERT_EQ(s.Image.ImportModuleCount, 1u);
    EXPECT_EQ(s.Image.ImportTable[0].Name, "E");
    // The table fills the upper half of the data, 0x100 bytes, which makes 64 entries of 4 bytes,
    // all of them imports by ordinal 1.
    EXPECT_EQ(s.Image.ImportTable[0].FunctionCount, 0x100 / 4);
    EXPECT_EQ(s.Image.ImportTable[0].Functions.back().Name, "n/a");
}

TEST(PeImports, DescriptorsWithoutZeroDescriptorEndWithTheData) {
    auto pe = LoadRawImportObject(0x100, [](Bytes& d, std::uint32_t rva) {
        d[0x10] = 'D';
        // The bound of 16 bytes covers a descriptor up to the end of its name field. The last one
        // starts at 0x100 + 12 * 20 = 0x1F0 and its name field ends at 0x200; its address table
        // field would already lie past the data.
        for (std::uint32_t at = 0x100; at + 16 <= 0x200; at += 20)
            fixtures::PutU32(d, at + 12, rva + 0x10);
    });
    ASSERT_TRUE(pe->Result.Loaded);
    // Descriptor 12 at 0x1F0 still has its name field in the data; descriptor 13 does not.
    EXPECT_EQ(pe->S().Image.ImportModuleCount, 13u);
    EXPECT_EQ(pe->S().Image.ImportTable[12].Name, "D");
    // None of the descriptors names a table, so a module can be listed with no functions at all.
    EXPECT_EQ(pe->S().Image.ImportTable[12].FunctionCount, 0);
}

TEST(PeImports, ImportObjectRunningPastTheFileIsCutToIt) {
    fixtures::PeImage image = test::ProgramImporting({{"A.dll", {{"a", 1}}}});
    Bytes bytes = fixtures::BuildPe(image);
    // The import object claims more raw bytes than lie at its offset: cut to the file, its
    // imports are read.
    fixtures::PutU32(bytes, fixtures::SectionTableOffset(image) + 2 * 40 + 16, 0x00100000);
    auto pe = test::LoadPeBytes(bytes);
    ASSERT_TRUE(pe->Result.Loaded);
    EXPECT_EQ(pe->S().Image.ImportModuleCount, 1u);
    // The cut size reaches to the end of the file, so the section read may take in whatever is
    // stored behind the imports.
    EXPECT_EQ(pe->S().Image.ImportSectionSize, bytes.size() - pe->S().Image.ImportSectionOffset);
}

} // namespace
} // namespace zorbix
