#pragma once
// Builds PE images around hand-written code and walks them, for tests of the listing body.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/pe_builder.h"
#include "support/load_helper.h"
#include "support/temp_dir.h"

namespace zorbix::test {

struct WalkedFile {
    TempDir Dir;
    ScriptedHost Host;
    LoadResult Result;
    std::vector<std::string> Lines;

    ~WalkedFile() { ReleaseAll(*Result.State); }
    DisassemblyState& S() { return *Result.State; }
    // The lines after the entry point line of the header and its two blank lines.
    std::vector<std::string> Body() const {
        auto it = std::find_if(Lines.begin(), Lines.end(),
                               [](const std::string& l) { return l.rfind("Program Entry Point", 0) == 0; });
        if (it == Lines.end() || Lines.end() - it < 3) return {};
        return {it + 3, Lines.end()};
    }
    // The body up to the trailer's first space line.
    std::vector<std::string> Code() const {
        std::vector<std::string> body = Body();
        auto end = std::find(body.begin(), body.end(), " ");
        return {body.begin(), end};
    }
    // Line number of the first line equal to text, or -1.
    long Find(const std::string& text) const {
        auto it = std::find(Lines.begin(), Lines.end(), text);
        return it == Lines.end() ? -1 : static_cast<long>(it - Lines.begin());
    }
};

inline std::unique_ptr<WalkedFile> WalkBytes(const fixtures::Bytes& bytes, const std::string& name = "image.exe",
                                             std::uint64_t failWritesAfter = UINT64_MAX, bool crossReferences = false) {
    auto w = std::make_unique<WalkedFile>();
    std::string path = w->Dir.Write(name, bytes);
    w->Result.State->Listing.Faults.WorkingFile = failWritesAfter;
    w->Result.Opened = OpenInputFile(w->Result.State->Input, path);
    if (w->Result.Opened)
        w->Result.Loaded = test::LoadOpened(*w->Result.State, w->Host, LoadMode::Full, {}, crossReferences);
    w->Lines = ListingLines(w->Result.State->Listing);
    return w;
}

inline std::unique_ptr<WalkedFile> WalkPe(const fixtures::PeImage& image, const std::string& name = "image.exe") {
    return WalkBytes(fixtures::BuildPe(image), name);
}
// The same with cross-references and function banners.
inline std::unique_ptr<WalkedFile> WalkPeWithXrefs(const fixtures::PeImage& image) {
    return WalkBytes(fixtures::BuildPe(image), "image.exe", UINT64_MAX, true);
}

// A PE image with one code section ".text" at RVA 0x1000 holding code, entry at its start
// unless entryRva says otherwise.
inline fixtures::PeImage CodeImage(const fixtures::Bytes& code, std::uint32_t entryRva = 0x1000) {
    fixtures::PeImage image;
    image.EntryPointRva = entryRva;
    image.Sections.push_back({".text", 0x1000, fixtures::PeCode, code});
    return image;
}

// ":%08X " + hex bytes padded to column 33 + " " + text, as the listing lays out code lines.
inline std::string CodeLine(std::uint32_t address, const std::string& hex, const std::string& text) {
    char head[16];
    std::snprintf(head, sizeof head, ":%08X ", address);
    std::string line = head + hex;
    if (line.size() < 33) line.resize(33, ' ');
    return line + " " + text;
}

// The same in 64-bit listings: ":%016llX ", bytes padded to column 41, the text at 42.
inline std::string CodeLine64(std::uint64_t address, const std::string& hex, const std::string& text) {
    char head[24];
    std::snprintf(head, sizeof head, ":%016llX ", static_cast<unsigned long long>(address));
    std::string line = head + hex;
    if (line.size() < 41) line.resize(41, ' ');
    return line + " " + text;
}

} // namespace zorbix::test
