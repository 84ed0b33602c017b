#pragma once
// The fields of the listing view, navigation and search that a load resets.
#include <cstdint>
#include <string>

namespace zorbix {

struct ViewState {
    std::string TopLineText;
    bool ListingShown = false;
    std::uint32_t SearchLine = 0;
    bool SearchDone = false;
    bool HexParseError = false;
    std::uint32_t ReturnDepth = 0;
    bool JumpHistoryValid = false;
};

} // namespace zorbix
