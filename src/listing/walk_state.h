#pragma once
// What a code walk keeps beyond its own run: the addresses of the code it walked, the lines of
// the 16-bit segments, and the names read from system module files. Each load starts it afresh.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/capacities.h"

namespace zorbix {

struct WalkState {
    std::uint32_t WalkLength = 0;
    std::uint32_t SecondObjectShift = 0;
    std::uint32_t CodeStartAddress = 0;
    std::uint32_t FirstObjectLastAddress = 0;
    std::uint32_t SecondObjectStartAddress = 0;
    std::uint32_t LastProgressLine = 0;
    bool BlankAfter = false;
    // The first pass's transfers whose target starts no line: inside one, or outside the code.
    std::uint64_t TargetsInsideLines = 0;
    std::uint64_t TargetsOutsideCode = 0;
    std::string NoteText;
    std::array<bool, MaxLeObjects> LeObjectBannerDone = {};
    // 16-bit walk: per segment number (1-based), its first and last listing lines
    std::array<std::uint32_t, MaxObjects + 1> SegmentFirstLine = {};
    std::array<std::uint32_t, MaxObjects + 1> SegmentLastLine = {};
    std::array<std::uint32_t, MaxObjects + 1> SegmentLength = {}; // bytes walked; 0 for data segments
    std::vector<std::uint32_t> RelocationBuffer; // the 16-bit walk's fixup map, one entry per segment offset
    // Names exported by one system module file, by ordinal, and whose they are
    std::vector<std::string> SystemModuleNames;
    int SystemModuleNamesOwner = -1;
};

} // namespace zorbix
