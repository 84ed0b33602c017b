// The PE header listing of real programs built by the MinGW-w64 cross compilers (i686 and
// x86-64) in the test build, checked line for line against what the cross objdump reads from the
// same files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "analysis/pe_test_support.h"

namespace zorbix {
namespace {

// One row of the section table. ReadDump fills the first three fields from the row itself and
// Keywords from the line under it.
struct DumpedSection {
    std::string Name;
    std::uint64_t Vma = 0;
    std::uint32_t FileOffset = 0;
    // The whole line under the row, unsplit; ExpectFlagsMatchKeywords searches it for single
    // words.
    std::string Keywords;
};

// One filled slot of the export address table. Index is the slot, which ExportNames refers to;
// Ordinal is the number printed after "+base"; Rva is still without the image base.
struct DumpedExport {
    std::uint32_t Index = 0, Ordinal = 0, Rva = 0;
};

struct DumpedImport {
    std::uint64_t Entry = 0; // the lookup table entry: hint/name RVA, or the ordinal flag and ordinal
    // The ordinal instead, when the function is imported by ordinal; Name is then "n/a".
    unsigned long Hint = 0;
    std::string Name;
};

// What objdump -h -p says about a PE file.
struct Dump {
    std::map<std::string, std::uint64_t> Values; // ImageBase, AddressOfEntryPoint, SizeOfCode
    std::vector<DumpedSection> Sections;
    std::vector<std::pair<std::string, std::vector<DumpedImport>>> Imports; // per module
    std::vector<DumpedExport> ExportAddresses;
    // A slot may have several names here or none, so names are matched to addresses by index and
    // not by position.
    std::vector<std::pair<std::uint32_t, std::string>> ExportNames; // address table index, name
    std::string ExportDll;
    std::vector<std::uint64_t> FunctionBegins; // PE32+: the function table's begin addresses
};

// Returns what the command writes to standard output, and an empty string when it cannot be
// started. The exit status is dropped, so a caller that needs it must have the shell print it.
std::string RunCommand(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char block[4096];
        while (std::size_t n = std::fread(block, 1, sizeof block, p))
            out.append(block, n);
        ::pclose(p);
    }
    return out;
}

// Throws on text without a leading hex digit; the patterns in ReadDump capture at least one digit
// before this is called.
std::uint64_t Hex(const std::string& t) { return std::stoull(t, nullptr, 16); }

// Text beyond 511 characters is cut. The arguments go to a C variadic function, so strings must be
// passed as c_str() and integers must have the width the format names.
std::string Format(const char* format, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Reads the dump line by line. A heading sets the part being read; section rows and header values
// are taken in any part, while the looser import, export and function patterns count only within
// their own part, because their rows could be mistaken for one another.
Dump ReadDump(const std::string& objdump, const std::string& path) {
    Dump d;
    // The single quotes let both paths hold spaces; a path with a single quote in it would end the
    // quoting early.
    std::istringstream in(RunCommand("'" + objdump + "' -h -p '" + path + "'"));
    // The columns are index, name, size, VMA, LMA, file offset and alignment; name, VMA and file
    // offset are captured. "  0 .text 00001a00 00401000 00401000 00000400 2**4" gives ".text",
    // 0x401000 and 0x400.
    const std::regex section(R"(^\s+\d+ (\S+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+2\*\*\d+$)");
    const std::regex value(R"(^(ImageBase|AddressOfEntryPoint|SizeOfCode)\s+([0-9a-f]+)$)");
    // A hint in decimal; an ordinal (name "<none>") in hexadecimal, "00000000a".
    const std::regex importFunction(R"(^\t([0-9a-f]+)\t\s*([0-9a-f]+)\s+(\S+)$)");
    // Index and ordinal are decimal, the RVA hexadecimal, hence std::stoul for the first two and
    // Hex for the third.
    const std::regex exportAddress(R"(^\t\[\s*(\d+)\] \+base\[\s*(\d+)\] ([0-9a-f]+) Export RVA$)");
    const std::regex exportName(R"(^\t\[\s*(\d+)\] (\S+)$)");
    const std::regex exportDll(R"(^Name\s+[0-9a-f]+ (\S+)$)");
    // The first column is the address of the table entry itself; the begin address is the one
    // after the tab.
    const std::regex function(R"(^ [0-9a-f]+:\t([0-9a-f]+) [0-9a-f]+ [0-9a-f]+$)");
    enum { Other, Imports, Exports, ExportNameTable, Functions } part = Other;
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("The Import Tables", 0) == 0)
            part = Imports;
        else if (line.rfind("The Export Tables", 0) == 0)
            part = Exports;
        else if (line.rfind("[Ordinal/Name Pointer] Table", 0) == 0)
            part = ExportNameTable;
        else if (line.rfind("The Function Table", 0) == 0)
            part = Functions;
        else if (line.rfind("PE File Base Relocations", 0) == 0)
            part = Other;

        if (std::regex_match(line, m, section)) {
            d.Sections.push_back({m[1], Hex(m[2]), static_cast<std::uint32_t>(Hex(m[3])), ""});
            // Takes the keyword line out of the stream here, so the loop never sees it as a row of
            // its own.
            std::getline(in, d.Sections.back().Keywords);
        } else if (std::regex_match(line, m, value)) {
            d.Values[m[1]] = Hex(m[2]);
        } else if (part == Imports && line.rfind("\tDLL Name: ", 0) == 0) {
            // 11 is the length of the prefix "\tDLL Name: ", the tab included. The function rows
            // that follow are added to this last module.
            d.Imports.push_back({line.substr(11), {}});
        } else if (part == Imports && std::regex_match(line, m, importFunction) && !d.Imports.empty()) {
            const bool byOrdinal = m[3] == "<none>";
            d.Imports.back().second.push_back(
                {Hex(m[1]), std::stoul(m[2], nullptr, byOrdinal ? 16 : 10), byOrdinal ? "n/a" : std::string(m[3])});
        } else if (part == Exports && std::regex_match(line, m, exportDll)) {
            d.ExportDll = m[1];
        } else if (part == Exports && std::regex_match(line, m, exportAddress)) {
            d.ExportAddresses.push_back({static_cast<std::uint32_t>(std::stoul(m[1])),
                                         static_cast<std::uint32_t>(std::stoul(m[2])),
                                         static_cast<std::uint32_t>(Hex(m[3]))});
        } else if (part == ExportNameTable && std::regex_match(line, m, exportName)) {
            d.ExportNames.push_back({static_cast<std::uint32_t>(std::stoul(m[1])), m[2]});
        } else if (part == Functions && std::regex_match(line, m, function)) {
            // Kept as printed, with the image base in it; the header test subtracts the base
            // before comparing.
            d.FunctionBegins.push_back(Hex(m[1]));
        }
    }
    return d;
}

// An address of the header: 8 digits, or 16 in the listing of a PE32+ image.
std::string Address(bool is64, std::uint64_t v) {
    // 0x401010 becomes "00401010", and 0x140001010 in a PE32+ listing "0000000140001010". The
    // 8-digit form keeps only the low 32 bits.
    return is64 ? Format("%016llX", static_cast<unsigned long long>(v)) : Format("%08X", static_cast<unsigned>(v));
}

// The header listing as the dump says it must be. Object flags are not in the dump; their
// lines are checked against the dump's section keywords instead.
std::vector<std::string> ExpectedHeader(const Dump& d, const std::string& title, bool is64,
                                        std::vector<std::string>& objectLines) {
    const std::uint64_t base = d.Values.at("ImageBase");
    // Gives an iterator that is dereferenced right below, so the dump must hold both a ".text" and
    // a ".data" section.
    auto find = [&](const std::string& name) {
        return std::find_if(d.Sections.begin(), d.Sections.end(),
                            [&](const DumpedSection& s) { return s.Name == name; });
    };
    const DumpedSection& text = *find(".text");
    const DumpedSection& data = *find(".data");
    // The raw size of ".data": the linker lays the objects out one after another in the file.
    std::uint32_t dataEnd = UINT32_MAX;
    // The nearest section start above ".data" ends it: with ".data" at 0x2000 and others at 0x400,
    // 0x2200 and 0x3000, dataEnd is 0x2200 and the size 0x200. A section listed at offset 0 cannot
    // be the end.
    for (const DumpedSection& s : d.Sections)
        if (s.FileOffset > data.FileOffset) dataEnd = std::min(dataEnd, s.FileOffset);

    // The order of the lines is that of the listing, blank lines included, since the tests compare
    // position by position. The code size is the header's SizeOfCode, not the size of ".text".
    std::vector<std::string> l = {
        "Disassembly of File: " + title,
        Format("Code Offset = %08X, Code Size = %08X", text.FileOffset,
               static_cast<std::uint32_t>(d.Values.at("SizeOfCode"))),
        Format("Data Offset = %08X, Data Size = %08X", data.FileOffset, dataEnd - data.FileOffset),
        "",
        Format("Number of Objects = %04zu (decimal)", d.Sections.size()),
        ""};
    // Each object line stops at "0x" because the dump has no flag value. The same prefix goes to
    // objectLines, one per section in dump order, for CheckObjectLines to find by index.
    for (std::size_t i = 0; i < d.Sections.size(); ++i) {
        objectLines.push_back(Format("   Object%02zu: %-8s Flags: 0x", i + 1, d.Sections[i].Name.c_str()));
        l.push_back(objectLines.back());
    }
    l.insert(l.end(), {"", Format("Number of Imported Modules = %4zu (decimal)", d.Imports.size()), ""});
    for (std::size_t m = 0; m < d.Imports.size(); ++m)
        l.push_back(Format("   Import Module %03zu: %s", m + 1, d.Imports[m].first.c_str()));
    l.insert(l.end(), {"", test::ImportDetailsBanner, ""});
    // A second pass over the modules: the first lists only their names, this one repeats each name
    // with its functions, and a blank line closes each module, even one without functions.
    for (std::size_t m = 0; m < d.Imports.size(); ++m) {
        l.insert(l.end(), {Format("   Import Module %03zu: %s", m + 1, d.Imports[m].first.c_str()), ""});
        for (const DumpedImport& f : d.Imports[m].second)
            l.push_back(" Addr:" + Address(is64, f.Entry) + Format(" hint(%04lX) Name: %s", f.Hint, f.Name.c_str()));
        l.push_back("");
    }
    // Gathered before anything is appended to the listing, because the count line that comes ahead
    // of them counts these lines and not the table's slots: an address with two names counts
    // twice.
    std::vector<std::string> exports;
    for (const DumpedExport& e : d.ExportAddresses) {
        // The ordinal is shown in decimal and in hexadecimal: 10 gives " Ord:  10 (000Ah)".
        const std::string addressPart =
            " Addr:" + Address(is64, base + e.Rva) + Format(" Ord:%4u (%04Xh) Name: ", e.Ordinal, e.Ordinal);
        std::size_t named = 0;
        for (const auto& [index, name] : d.ExportNames) {
            if (index != e.Index) continue;
            exports.push_back(addressPart + name);
            ++named;
        }
        if (named == 0) exports.push_back(addressPart + "No Name Assigned");
    }
    l.insert(l.end(),
             {test::ExportsBanner, Format("Number of Exported Functions = %04zu (decimal)", exports.size()), "", ""});
    l.insert(l.end(), exports.begin(), exports.end());
    const std::uint32_t entry = static_cast<std::uint32_t>(d.Values.at("AddressOfEntryPoint"));
    // The entry point's file offset is its distance into ".text" added to where ".text" starts in
    // the file. With ".text" at RVA 0x1000 and file offset 0x400, an entry RVA of 0x14C0 gives
    // 0x4C0 + 0x400 = 0x8C0. This holds only for an entry point inside ".text".
    const std::uint32_t textRva = static_cast<std::uint32_t>(text.Vma - base);
    l.insert(l.end(),
             {"", "", test::CodeListingBanner, "//********************** Start of Code in Object .text **************",
              "Program Entry Point = " + Address(is64, base + entry) +
                  Format(" (%s File Offset:%08X)", title.c_str(), text.FileOffset + entry - textRva)});
    return l;
}

// The flag bits objdump shows as keywords of a section.
void ExpectFlagsMatchKeywords(std::uint32_t flags, const DumpedSection& s) {
    auto has = [&](const char* word) { return s.Keywords.find(word) != std::string::npos; };
    // In the PE section flags 0x20 marks code, 0x40 initialized data and 0x80000000 a writable
    // section; READONLY is therefore expected when the last bit is clear.
    EXPECT_EQ((flags & 0x20) != 0, has("CODE")) << s.Name << ": " << s.Keywords;
    EXPECT_EQ((flags & 0x40) != 0, has("DATA")) << s.Name << ": " << s.Keywords;
    EXPECT_EQ((flags & 0x80000000) == 0, has("READONLY")) << s.Name << ": " << s.Keywords;
}

// One program under test. File is both the name it is looked up by and the title expected in the
// listing.
struct Program {
    const char* File;
    bool HasOrdinalImport; // what the fixture must show, so the comparison covers it
    bool HasUnnamedExport;
    bool Is64 = false; // a PE32+ program of the x86-64 compiler

    std::string Path() const { return Is64 ? test::Mingw64Program(File) : test::MingwProgram(File); }
    // Each width is read with the objdump of its own cross toolchain.
    Dump Read(const std::string& path) const {
        return ReadDump(Is64 ? ZORBIX_MINGW64_OBJDUMP : ZORBIX_MINGW_OBJDUMP, path);
    }
    // Becomes part of the test's name, where a dot is not allowed, so the extension is dropped.
    // The prefix keeps the two builds of one file apart: "gui" and "x64_gui".
    std::string Name() const {
        const std::string f = File;
        return (Is64 ? "x64_" : "") + f.substr(0, f.find('.'));
    }
};

// GoogleTest finds this by argument-dependent lookup and prints the short name for a parameter
// instead of its raw bytes.
void PrintTo(const Program& p, std::ostream* os) { *os << p.Name(); }

// Object lines carry the flags after the expected prefix; checked against the dump, then cut
// to the prefix so that the rest of the header compares line for line.
void CheckObjectLines(std::vector<std::string>& lines, const std::vector<std::string>& objectLines, const Dump& d,
                      const DisassemblyState& s) {
    // Relies on the object table and the dump listing the sections in the same order, as both are
    // read with the same index.
    for (std::size_t i = 0; i < d.Sections.size(); ++i) {
        ExpectFlagsMatchKeywords(s.Image.ObjectTable[i].Flags, d.Sections[i]);
        // Only a line whose printed flags equal those in the object table is cut back to its
        // prefix. One with other digits keeps them and so fails the caller's comparison.
        for (std::string& l : lines)
            if (l == objectLines[i] + Format("%08X", s.Image.ObjectTable[i].Flags)) l = objectLines[i];
    }
}

class PeMingwProgram : public ::testing::TestWithParam<Program> {};

TEST_P(PeMingwProgram, HeaderListingMatchesObjdump) {
    const Program& p = GetParam();
    const std::string path = p.Path();
    ASSERT_FALSE(path.empty());
    const Dump d = p.Read(path);
    // Without this a missing or failing objdump, which RunCommand reports only as empty text,
    // would surface as an exception from Values.at.
    ASSERT_FALSE(d.Sections.empty()) << "objdump read nothing from " << path;
    ASSERT_FALSE(d.Imports.empty());

    test::TempDir dir;
    test::ScriptedHost host;
    test::LoadResult r = test::LoadFile(path, host, LoadMode::HeadersOnly);
    ASSERT_TRUE(r.Loaded) << ::testing::PrintToString(host.MessageLines());
    DisassemblyState& s = *r.State;
    std::vector<std::string> objectLines;
    const std::vector<std::string> expected = ExpectedHeader(d, p.File, p.Is64, objectLines);

    std::vector<std::string> lines = test::ListingLines(s.Listing);
    ASSERT_GE(lines.size(), expected.size());
    // The listing may go on past the header, so only its beginning is compared. The size check has
    // to come first, because resize would fill a short listing up with empty lines.
    lines.resize(expected.size());
    CheckObjectLines(lines, objectLines, d, s);
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(host.Messages.empty());

    // Searches the expected lines, which come from the dump: this checks that the program really
    // contains the ordinal import or unnamed export it was picked for, and that the others do not.
    auto listed = [&](const std::string& text) {
        return std::any_of(expected.begin(), expected.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(listed("Name: n/a"), p.HasOrdinalImport);
    EXPECT_EQ(listed("Name: No Name Assigned"), p.HasUnnamedExport);

    // The function starts of a PE32+ program, as RVAs.
    std::vector<std::uint32_t> begins;
    for (std::uint64_t b : d.FunctionBegins)
        begins.push_back(static_cast<std::uint32_t>(b - d.Values.at("ImageBase")));
    // Sorted because the comparison with FunctionStarts is by position. For a 32-bit program both
    // lists must be empty.
    std::sort(begins.begin(), begins.end());
    EXPECT_EQ(p.Is64, !begins.empty());
    EXPECT_EQ(s.Image.FunctionStarts, begins);
    ReleaseAll(s);
}

TEST_P(PeMingwProgram, BatchToolWritesTheSameHeader) {
    const Program& p = GetParam();
    const std::string path = p.Path();
    ASSERT_FALSE(path.empty());
    const Dump d = p.Read(path);
    test::TempDir dir;
    std::filesystem::copy_file(path, dir.Path() / p.File);
    // The shell appends the exit status to the output, since RunCommand does not return it. The
    // file is named without a directory, just as the title given to ExpectedHeader.
    const std::string listing = RunCommand(std::string("'") + ZORBIX_DASM_PATH + "' " + p.File + "; echo \"exit $?\"");
    ASSERT_GE(listing.size(), 6u);
    EXPECT_EQ(listing.substr(listing.size() - 7), "exit 0\n");

    std::vector<std::string> lines;
    std::istringstream in(listing);
    for (std::string l; std::getline(in, l);) {
        // The status line comes from the shell's echo and ends in a bare LF, so it has to be
        // caught before the CR check.
        if (l.rfind("exit ", 0) == 0) break;
        ASSERT_TRUE(!l.empty() && l.back() == '\r') << "line " << lines.size() << " does not end in CR LF";
        // The expected lines carry no line ends; getline took the LF and this takes the CR.
        l.pop_back();
        lines.push_back(l);
    }
    // The flags of the header lines are those the readers found.
    test::ScriptedHost host;
    // The tool's output is text only, so the file is loaded once more to get the object table that
    // CheckObjectLines needs.
    test::LoadResult r = test::LoadFile(path, host, LoadMode::HeadersOnly);
    ASSERT_TRUE(r.Loaded);
    std::vector<std::string> objectLines;
    const std::vector<std::string> expected = ExpectedHeader(d, p.File, p.Is64, objectLines);
    ASSERT_GE(lines.size(), expected.size());
    lines.resize(expected.size());
    CheckObjectLines(lines, objectLines, d, *r.State);
    EXPECT_EQ(lines, expected);
    ReleaseAll(*r.State);
}

// The flags after the file are ordinal import, unnamed export and PE32+. Program::Name must stay
// unique over the list, as GoogleTest rejects duplicate test names.
INSTANTIATE_TEST_SUITE_P(
    Programs, PeMingwProgram,
    ::testing::Values(Program{"console.exe", false, false}, Program{"gui.exe", true, false},
                      Program{"pelib.dll", false, true}, Program{"console.exe", false, false, true},
                      Program{"console_o2.exe", false, false, true}, Program{"gui.exe", true, false, true},
                      Program{"pelib.dll", false, true, true}, Program{"pelib_o2.dll", false, true, true}),
    [](const auto& info) { return info.param.Name(); });

TEST(PeMingwLibrary, ExportsFollowTheDefinitionFile) {
    // library.def: Zeta @3, Alpha @7, Hidden @5 NONAME, Beta @4, Counter @9 DATA.
    for (const std::string& path : {test::MingwProgram("pelib.dll"), test::Mingw64Program("pelib.dll")}) {
        ASSERT_FALSE(path.empty());
        test::TempDir dir;
        test::ScriptedHost host;
        test::LoadResult r = test::LoadFile(path, host, LoadMode::HeadersOnly);
        ASSERT_TRUE(r.Loaded) << path;
        const std::vector<std::string> lines = test::ExportLines(test::ListingLines(r.State->Listing));
        // Each export line from " Ord:" on. The address before it depends on the build, and
        // without it one expectation serves both programs.
        std::vector<std::string> tails;
        for (const std::string& l : lines)
            tails.push_back(l.substr(l.find(" Ord:")));
        // The lines follow the ordinals and not the order of the definition file. Ordinals 6 and
        // 8, which that file leaves free, give no line at all.
        EXPECT_EQ(tails, (std::vector<std::string>{" Ord:   3 (0003h) Name: Zeta", " Ord:   4 (0004h) Name: Beta",
                                                   " Ord:   5 (0005h) Name: No Name Assigned",
                                                   " Ord:   7 (0007h) Name: Alpha", " Ord:   9 (0009h) Name: Counter"}))
            << path;
        ReleaseAll(*r.State);
    }
}

} // namespace
} // namespace zorbix
