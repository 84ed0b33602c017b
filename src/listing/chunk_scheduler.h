#pragma once
// The flat walk on several threads: worker threads walk chunk after chunk of the code into a
// ring of slots, and the thread that started them joins the chunks into the listing in order,
// telling the host what the walk in order would have told it. Of the flat walk it needs only a
// ChunkWalker and the line starts at which the chunks begin.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/host.h"
#include "decoder/decoder_state.h"
#include "listing/code_walk.h"
#include "listing/flat_line_state.h"
#include "listing/walk_chunks.h"
#include "listing/walk_common.h"

namespace zorbix {

// How the flat walk walks a chunk: from line start `from` into chunk, until chunk.StopAt, the
// chunk's capacity or, when meet is given, a line start that meet's walk has in the same state;
// every line start recorded in chunk.Tops, and after the last the state it stopped in. Called
// from several threads at once: it reads what the listing's walk set up and writes only chunk.
// False when the chunk's memory could not be had.
class ChunkWalker {
  public:
    virtual bool Walk(WalkChunk& chunk, const LineTop& from, const WalkChunk* meet, ChunkStrings strings) const = 0;

  protected:
    ~ChunkWalker() = default;
};

struct ChunkedWalkEnd {
    // Where the walk in order goes on, in the state it goes on in; at WalkLength when the chunks
    // covered the code.
    LineTop Resume;
    // The decoder as the last chunk's walk left it, when the chunks covered the code.
    DecoderState Decoder;
};

// Walks the chunks that begin at starts (in order of their indices; the first in the state the
// walk is in, the others in a guessed one) on `threads` threads and joins them into s's listing
// and string references. None when no thread could be started: the walk in order does it all.
std::optional<ChunkedWalkEnd> WalkInChunks(const ChunkWalker& walker, WalkRecords& s, Host& host,
                                           WalkProgress& progress, const std::vector<LineTop>& starts,
                                           unsigned threads);

} // namespace zorbix
