#pragma once
// The target of the jump or call on the view's top line, as Execute Jump and Execute Call take
// it: only a code line whose whole operand is an address of the listing's kind.
#include <optional>
#include <string_view>

#include "analysis/image_tables.h"
#include "listing/code_address.h"
#include "listing/listing_store.h"

namespace zorbix {

enum class Transfer { Jump, Call };

// The address to go to: an operand of 8 hex digits in 32-bit listings, 16 in 64-bit ones (the
// text at column 42), within a code object; in 16-bit listings a 4-digit offset in the line's own
// segment or a segment.offset operand (written with or without the "h" of a relocated target).
// None for any other line: memory and register operands, far pointers with a selector, targets
// outside the code.
std::optional<CodeAddress> TransferTarget(std::string_view topLine, const ImageTables& image, Transfer kind);

// Whether line n of the listing holds such a jump (call): the view's context menu offers to follow
// it once the line is made the top line, which it can be unless it lies in the last screen.
bool LineTransfers(ListingStore& st, const ImageTables& image, std::uint32_t n, std::uint32_t maxTopLine,
                   Transfer kind);

} // namespace zorbix
