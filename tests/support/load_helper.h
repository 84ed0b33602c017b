#pragma once
// Loads a file through the same path as the Open command and reads its listing back.
#include <memory>
#include <string>
#include <vector>

#include "analysis/analyse_file.h"
#include "analysis/input_file.h"
#include "app/state.h"
#include "listing/listing_store.h"
#include "support/scripted_host.h"

namespace zorbix::test {

struct LoadResult {
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    bool Opened = false;
    bool Loaded = false;
};

inline LoadResult LoadFile(const std::string& path, Host& host, bool headersOnly = false) {
    LoadResult r;
    r.Opened = OpenInputFile(*r.State, path);
    if (r.Opened) r.Loaded = AnalyseFile(*r.State, host, headersOnly);
    return r;
}

// Lines 0 to LineCount - 1 of the listing.
inline std::vector<std::string> ListingLines(DisassemblyState& s) {
    std::vector<std::string> lines;
    for (std::uint32_t n = 0; n < s.LineCount; ++n) lines.emplace_back(ReadLine(s, n));
    return lines;
}

} // namespace zorbix::test
