#pragma once
// Listings loaded as the Open command loads them, in a folder of their own, to be saved and
// opened again as projects; and the fixture programs of the project tests.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/replacement_file.h"
#include "fixtures/pe_builder.h"
#include "output/open_project.h"
#include "output/save_listing.h"
#include "support/load_helper.h"
#include "support/temp_dir.h"

namespace zorbix::test {

struct LoadedListing {
    TempDir Dir;
    ScriptedHost Host;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    bool Loaded = false;

    ~LoadedListing() { ReleaseAll(*State); }
    std::string Path(const std::string& name) const { return (Dir.Path() / name).string(); }
    ListingStore& Listing() { return State->Listing; }
};

// Loads bytes written as name; raw files take the raw-binary dialog's entry. Writes of the
// working file past failWritesAfter bytes fail as on a full disk.
inline std::unique_ptr<LoadedListing> LoadListing(const std::string& name, const fixtures::Bytes& bytes,
                                                  std::optional<RawBinaryDialogData> raw = std::nullopt,
                                                  std::uint64_t failWritesAfter = UINT64_MAX) {
    auto l = std::make_unique<LoadedListing>();
    l->State->Listing.Faults.WorkingFile = failWritesAfter;
    if (raw) l->Host.DialogEntries.push_back(*raw);
    const std::string path = l->Dir.Write(name, bytes);
    l->Loaded = OpenInputFile(l->State->Input, path) && test::LoadOpened(*l->State, l->Host);
    return l;
}

// A project opened into a state of its own.
struct OpenedProject {
    ScriptedHost Host;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    bool Opened = false;

    ~OpenedProject() { ReleaseAll(*State); }
};

inline std::unique_ptr<OpenedProject> OpenProject(const std::string& path) {
    auto p = std::make_unique<OpenedProject>();
    p->Opened = OpenProjectFile(*p->State, p->Host, path);
    return p;
}

// The working file's bytes, as the saved text must hold them.
inline std::string WorkingFileBytes(ListingStore& st) {
    FlushWorkingFile(st);
    std::string bytes(st.WorkingFile.Size(), '\0');
    bytes.resize(ReadWorkingFile(st, 0, bytes.data(), bytes.size()));
    return bytes;
}

// Hidden names left in the folder besides the working files: temporary files of a save, and
// files it replaced once their removal is done.
inline std::vector<std::string> LeftoverFiles(LoadedListing& l) {
    l.Listing().Removals.Finish();
    std::vector<std::string> out;
    for (const std::string& name : l.Dir.HiddenFiles())
        if (name.rfind(".winsys-", 0) != 0) out.push_back(name);
    return out;
}

// The imports of the project programs, in 4-byte slots or, for a PE32+ image, 8-byte ones.
inline fixtures::PeImportData ProjectImports(bool pe32Plus) {
    return fixtures::BuildImports(
        0x5000,
        {{"KERNEL32.dll", {{"ExitProcess", 0x5}, {"GetTickCount", 0x1A2}}}, {"USER32.dll", {{"MessageBoxA", 0x7}}}},
        pe32Plus);
}

// A project program around its two code objects: the imports, and the texts "Text for the
// project" and "A second text" at 0x6010 and 0x6030 in its data.
inline fixtures::Bytes ProjectImage(fixtures::PeImage image, const fixtures::Bytes& first,
                                    const fixtures::Bytes& second, const fixtures::PeImportData& imports) {
    fixtures::Bytes data(0x40, 0);
    for (const auto& [at, text] : {std::pair<int, std::string>{0x10, "Text for the project"}, {0x30, "A second text"}})
        std::copy(text.begin(), text.end(), data.begin() + at);
    image.EntryPointRva = 0x1000;
    // Whole 0x200-byte objects: the walk reads the objects as they lie in the file, one after the
    // other.
    image.Sections.push_back({".text", 0x1000, fixtures::PeCode, first});
    image.Sections.push_back({"CODE2", 0x3000, fixtures::PeCode, second});
    image.Sections.push_back({".idata", 0x5000, fixtures::PeData, imports.Data});
    image.Sections.push_back({".data", 0x6000, fixtures::PeData, data});
    image.ImportDirectoryRva = imports.DirectoryRva;
    image.ImportDirectorySize = imports.DirectorySize;
    return fixtures::BuildPe(image);
}

// A PE program with imports, two texts in its data that the code pushes, and a second code
// object: push "Text for the project"; push "A second text"; call [MessageBoxA];
// call [GetTickCount]; ret in the first, call [ExitProcess]; ret in the second.
inline fixtures::Bytes ProjectPe() {
    using fixtures::Bytes;
    const fixtures::PeImportData imports = ProjectImports(false);
    auto slot = [&](int module, int function) { return 0x400000 + imports.AddressTableRvas[module] + 4 * function; };
    Bytes first = {0x68, 0, 0, 0, 0, 0x68, 0, 0, 0, 0, 0xFF, 0x15, 0, 0, 0, 0, 0xFF, 0x15, 0, 0, 0, 0, 0xC3};
    fixtures::PutU32(first, 1, 0x406010);
    fixtures::PutU32(first, 6, 0x406030);
    fixtures::PutU32(first, 12, slot(1, 0));
    fixtures::PutU32(first, 18, slot(0, 1));
    Bytes second = {0xFF, 0x15, 0, 0, 0, 0, 0xC3};
    fixtures::PutU32(second, 2, slot(0, 0));
    return ProjectImage({}, first, second, imports);
}

// The same program as a PE32+ image above 4 GB: lea of the texts, calls through [rip+x].
inline fixtures::Bytes ProjectPe64() {
    using fixtures::Bytes;
    const fixtures::PeImportData imports = ProjectImports(true);
    auto slot = [&](int module, int function) { return imports.AddressTableRvas[module] + 8 * function; };
    // lea rcx, [rip+x]; lea rdx, [rip+x]; call [rip+x]; call [rip+x]; ret
    Bytes first = {0x48, 0x8D, 0x0D, 0, 0, 0, 0,    0x48, 0x8D, 0x15, 0, 0, 0,   0,
                   0xFF, 0x15, 0,    0, 0, 0, 0xFF, 0x15, 0,    0,    0, 0, 0xC3};
    fixtures::PutU32(first, 3, 0x6010 - 0x1007);
    fixtures::PutU32(first, 10, 0x6030 - 0x100E);
    fixtures::PutU32(first, 16, slot(1, 0) - 0x1014);
    fixtures::PutU32(first, 22, slot(0, 1) - 0x101A);
    Bytes second = {0xFF, 0x15, 0, 0, 0, 0, 0xC3};
    fixtures::PutU32(second, 2, slot(0, 0) - 0x3006);
    fixtures::PeImage image;
    image.Pe32Plus = true;
    image.ImageBase = 0x140000000;
    return ProjectImage(image, first, second, imports);
}

} // namespace zorbix::test
