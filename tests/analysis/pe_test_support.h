#pragma once
// Loads built PE images through the load path (tables and listing header, no code walk) and
// cuts the listing header into its parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/pe_builder.h"
#include "support/load_helper.h"
#include "support/temp_dir.h"

namespace zorbix::test {

struct LoadedPe {
    TempDir Dir; // the current directory, where the load creates its working file
    ScriptedHost Host;
    LoadResult Result;

    ~LoadedPe() { ReleaseAll(*Result.State); }
    DisassemblyState& S() { return *Result.State; }
    std::vector<std::string> Lines() { return ListingLines(Result.State->Listing); }
};

inline std::unique_ptr<LoadedPe> LoadPeBytes(const fixtures::Bytes& bytes, const std::string& name = "image.exe") {
    auto pe = std::make_unique<LoadedPe>();
    pe->Result = LoadFile(pe->Dir.Write(name, bytes), pe->Host, LoadMode::HeadersOnly);
    return pe;
}

inline std::unique_ptr<LoadedPe> LoadPe(const fixtures::PeImage& image, const std::string& name = "image.exe") {
    return LoadPeBytes(fixtures::BuildPe(image), name);
}

// The lines after the first line equal to from, up to (not including) the next line equal to to.
inline std::vector<std::string> LinesBetween(const std::vector<std::string>& lines, const std::string& from,
                                             const std::string& to) {
    auto begin = std::find(lines.begin(), lines.end(), from);
    if (begin == lines.end()) return {};
    ++begin;
    return {begin, std::find(begin, lines.end(), to)};
}

inline const std::string ImportDetailsBanner = "+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++";
inline const std::string ExportsBanner = "+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++";
inline const std::string CodeListingBanner = "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++";

// The export lines of the header, without the blank lines around them.
inline std::vector<std::string> ExportLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : LinesBetween(lines, ExportsBanner, CodeListingBanner))
        if (l.rfind(" Addr:", 0) == 0) out.push_back(l);
    return out;
}

// The function lines of the import details, without module lines and blank lines.
inline std::vector<std::string> ImportFunctionLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : LinesBetween(lines, ImportDetailsBanner, ExportsBanner))
        if (l.rfind(" Addr:", 0) == 0) out.push_back(l);
    return out;
}

// A small program: code in ".text" at 0x1000, ".data" at 0x2000, then the given objects from
// 0x3000 on (0x1000 apart), and ".reloc" last unless lastObject is false.
inline fixtures::PeImage SmallProgram(std::vector<fixtures::PeSection> more = {}, bool lastObject = true) {
    fixtures::PeImage image;
    image.EntryPointRva = 0x1000;
    image.Sections.push_back({".text", 0x1000, fixtures::PeCode, fixtures::Bytes(0x20, 0x90)});
    image.Sections.push_back({".data", 0x2000, fixtures::PeData, fixtures::Bytes(0x10, 0x41)});
    std::uint32_t rva = 0x3000;
    for (fixtures::PeSection& s : more) {
        if (s.Rva == 0) s.Rva = rva;
        rva = s.Rva + 0x1000;
        image.Sections.push_back(std::move(s));
    }
    if (lastObject) image.Sections.push_back({".reloc", rva, 0x42000040, fixtures::Bytes(8, 0)});
    return image;
}

// SmallProgram with the modules' import data in an object of the given name.
inline fixtures::PeImage ProgramImporting(const std::vector<fixtures::PeImportModule>& modules,
                                          const std::string& object = ".idata", bool lastObject = true) {
    fixtures::PeImportData imports = fixtures::BuildImports(0x3000, modules);
    fixtures::PeImage image = SmallProgram({{object, 0x3000, fixtures::PeData, imports.Data}}, lastObject);
    image.ImportDirectoryRva = imports.DirectoryRva;
    image.ImportDirectorySize = imports.DirectorySize;
    return image;
}

// Path of a program built by the MinGW-w64 cross compiler in the test build; empty, with the
// reason recorded as a test failure, when the build could not make it.
inline std::string MingwProgram(const std::string& file) {
    if (*ZORBIX_MINGW_MISSING) {
        ADD_FAILURE() << "No MinGW fixture " << file << ": " << ZORBIX_MINGW_MISSING;
        return {};
    }
    return std::string(ZORBIX_MINGW_DIR) + "/" + file;
}

// The same for the PE32+ programs of the x86-64 cross compiler.
inline std::string Mingw64Program(const std::string& file) {
    if (*ZORBIX_MINGW64_MISSING) {
        ADD_FAILURE() << "No MinGW x64 fixture " << file << ": " << ZORBIX_MINGW64_MISSING;
        return {};
    }
    return std::string(ZORBIX_MINGW64_DIR) + "/" + file;
}

} // namespace zorbix::test
