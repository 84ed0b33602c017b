#pragma once
// Loads an LE image through the real load, in a directory of its own.
#include <string>
#include <vector>

#include "fixtures/le_builder.h"
#include "support/load_helper.h"
#include "support/temp_dir.h"

namespace zorbix::test {

struct LoadedLe {
    TempDir Dir;
    ScriptedHost Host;
    LoadResult Result;

    explicit LoadedLe(const fixtures::Bytes& image, const std::string& name = "driver.vxd")
        : Result(LoadFile(Dir.Write(name, image), Host)) {}
    explicit LoadedLe(const fixtures::LeImage& image) : LoadedLe(fixtures::BuildLe(image)) {}

    DisassemblyState& State() { return *Result.State; }
    std::vector<std::string> Lines() { return ListingLines(Result.State->Listing); }
};

// Index of the first line equal to text, or lines.size().
inline std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& text) {
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != text)
        ++i;
    return i;
}

} // namespace zorbix::test
