/*
 * Replaces the hex state with a default one, so any field not copied across is reset.
 */
#include "view/hex_state.h"

#include <utility>

namespace zorbix {

void ResetHexForLoad(HexState& hex) {
    HexState fresh;
    fresh.HexCodeOpen = hex.HexCodeOpen;
    fresh.HexDataOpen = hex.HexDataOpen;
    fresh.BlocksRead = hex.BlocksRead;
    hex = std::move(fresh);
}

} // namespace zorbix
