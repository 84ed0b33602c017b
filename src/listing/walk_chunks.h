#pragma once
// The flat walk on several cores: the code is cut into chunks, each walked from a guessed start
// into lines of its own, and the chunks are joined in order where a chunk's walk meets the next
// one's at the same instruction start in the same state. This is what the join needs of a chunk
// and how a piece of one goes into the listing.
#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decode_context.h"
#include "listing/code_walk.h"
#include "listing/flat_line_state.h"
#include "listing/listing_store.h"
#include "listing/string_refs.h"
#include "listing/walk_state.h"

namespace zorbix {

// Where a chunk's string references start: its own table from empty, as if the listing's had
// room for all; a full table (the listing's filled before the chunk's walk began); or the
// listing's table as it stood at the chunk's first line start, so that its walk decides as the
// walk in order does.
enum class ChunkStrings : std::uint8_t { Own, Full, Listing };

// What a chunk's walk made: its lines in a store without a file, its string references, the
// line starts, and the lines of the rare events that the join places (the entry point line, the
// second code object's banner).
struct WalkChunk {
    ListingStore Listing;
    StringRefTable Strings;
    WalkState Walk;
    DecodeContext Decode;
    std::vector<LineTop> Tops;
    std::vector<std::uint32_t> EntryLines;
    std::uint32_t BannerLine = UINT32_MAX; // its addresses in Walk
    std::uint32_t StopAt = 0;              // the index at which the walk was to stop
    ChunkStrings StringsFrom = ChunkStrings::Own;
};

// Makes the chunk's arrays room for a walk over span bytes and empties it for a new walk in a
// listing of the given kind, its string references starting from `strings` (the listing's).
bool PrepareChunk(WalkChunk& chunk, ListingKind kind, std::uint32_t span, ChunkStrings from,
                  const StringRefTable& strings);
// True when the chunk's walk must stop before its arrays or text could overflow: one line start
// may write an export line per export and a few more.
bool ChunkNearCapacity(const WalkChunk& chunk);

// Where the walk of `from` (tops from position `at` on) meets `next`'s: the first line start of
// from at or after next's first one that next has too, in the same state. Gives the positions in
// both, or false.
bool FindMeeting(const WalkChunk& from, std::size_t at, const WalkChunk& next, std::size_t& fromTop,
                 std::size_t& nextTop);

// Whether the lines from top `first` to top `end` of the chunk go into the listing and the string
// reference table as the walk in order would have put them there. Not when a line or byte limit
// is near (the walk in order takes over at `first` and stops there), nor when the chunk's
// references are not those the listing's table had room for (the piece is walked again from
// the listing's table).
enum class PieceFit : std::uint8_t { Fits, NearLimit, OtherStrings };
PieceFit PieceFits(const ListingStore& st, const StringRefTable& strings, const WalkChunk& chunk, std::size_t first,
                   std::size_t end);

// Appends the lines from top `first` to top `end` to the listing, with their string references,
// entry point line and banner; firstAddress is the address of the listing's line before them.
// Stops after the line whose write fails and the rest of its line start's lines; gives the top
// at which it stopped (`end` when all went in).
std::size_t AppendPiece(WalkRecords& s, const WalkChunk& chunk, std::size_t first, std::size_t end,
                        std::uint32_t firstAddress);

} // namespace zorbix
