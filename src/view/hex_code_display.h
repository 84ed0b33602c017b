#pragma once
// The code hex display: the bytes of the input file from the address of the view's top line on.
#include <string_view>

#include "analysis/image_tables.h"
#include "analysis/input_file.h"
#include "listing/walk_state.h"
#include "view/hex_state.h"

namespace zorbix {

inline constexpr std::uint32_t HexCodeBlockSize = 2560;

enum class HexRefresh {
    Unchanged, // the top line's address is the one shown (or it has none): nothing read
    Kept,      // an address outside the code, or nothing read: the rows shown stay
    Shown,     // new rows in CodeContent
};

// Refreshes the code display for the top line topLine.
HexRefresh RefreshHexCode(HexState& hex, const ImageTables& image, const WalkState& walk, const InputData& in,
                          std::string_view topLine);

} // namespace zorbix
