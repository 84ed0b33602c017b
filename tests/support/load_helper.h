#pragma once
// Loads a file through the same path as the Open command and reads its listing back.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/analyse_file.h"
#include "app/raw_start.h"
#include "app/state.h"
#include "listing/listing_reader.h"
#include "support/scripted_host.h"

namespace zorbix::test {

struct LoadResult {
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    bool Opened = false;
    bool Loaded = false;
};

// The load of the opened input as the Open command makes it, from the input's folder, the
// raw-binary dialog asked through host first; headers only as a project of a raw binary from
// offset 0 loads. Flat code is walked on the cores as walkPlan says; the listing is the classic
// one unless crossReferences asks for the additions.
inline bool LoadOpened(DisassemblyState& s, Host& host, LoadMode mode = LoadMode::Full,
                       const FlatWalkPlan& walkPlan = {}, bool crossReferences = false) {
    LoadRequest request = LoadFrom(std::filesystem::path(s.Input.InputPath).parent_path().string());
    request.Mode = mode;
    request.WalkPlan = walkPlan;
    request.CrossReferences = crossReferences;
    if (mode == LoadMode::HeadersOnly)
        request.Raw = RawStart{};
    else if (!SettleRawStart(host, s.Input, std::nullopt, s.Settings.RawBinary16BitChoice, request.Raw))
        return false;
    return AnalyseFile(s, host, request);
}

inline LoadResult LoadFile(const std::string& path, Host& host, LoadMode mode = LoadMode::Full) {
    LoadResult r;
    r.Opened = OpenInputFile(r.State->Input, path);
    if (r.Opened) r.Loaded = LoadOpened(*r.State, host, mode);
    return r;
}

// The text of line n.
inline std::string LineText(ListingStore& st, std::uint32_t n) {
    LineBuffer buffer;
    return std::string(ReadLine(st, n, buffer));
}

// Lines 0 to LineCount - 1 of the listing.
inline std::vector<std::string> ListingLines(ListingStore& st) {
    std::vector<std::string> lines;
    LineBuffer buffer;
    for (std::uint32_t n = 0; n < st.LineCount; ++n)
        lines.emplace_back(ReadLine(st, n, buffer));
    return lines;
}

} // namespace zorbix::test
