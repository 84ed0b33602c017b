#pragma once
// Loading NE images made by the fixture builder, and cutting the header out of their listing.
#include <string>
#include <vector>

#include "fixtures/ne_builder.h"
#include "support/load_helper.h"
#include "support/temp_dir.h"

namespace zorbix::test {

inline std::string WriteNe(const TempDir& dir, const fixtures::NeBytes& bytes, const std::string& name = "sample.exe") {
    return dir.Write(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

inline LoadResult LoadNe(const TempDir& dir, Host& host, const fixtures::NeImage& image,
                         LoadMode mode = LoadMode::Full) {
    return LoadFile(WriteNe(dir, fixtures::BuildNe(image)), host, mode);
}

// The header lines, through the closing lines after the code listing banner.
inline std::vector<std::string> HeaderLines(DisassemblyState& s) {
    std::vector<std::string> lines = ListingLines(s.Listing);
    if (lines.size() > s.Listing.CodeListingLine + 4) lines.resize(s.Listing.CodeListingLine + 4);
    return lines;
}

// The lines from the first one equal to `from` up to, not including, the first one after it equal
// to `to`; empty when `from` is missing.
inline std::vector<std::string> LinesBetween(const std::vector<std::string>& lines, const std::string& from,
                                             const std::string& to) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : lines) {
        if (!in) {
            in = l == from;
            continue;
        }
        if (l == to) break;
        out.push_back(l);
    }
    return out;
}

inline void PutU16At(fixtures::NeBytes& b, std::size_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

} // namespace zorbix::test
