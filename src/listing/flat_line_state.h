#pragma once
// The state in which the flat walk starts a line, and the line starts that a walk in chunks
// records so that the join can tell where two walks meet.
#include <cstdint>

namespace zorbix {

// What one line of the flat walk leaves for the next, beyond the buffer index. Two walks that
// reach the same index in equal states write the same lines from there on; the chunk join relies
// on that, comparing and copying this record whole. So whatever a line leaves for the next one
// that can change what it writes belongs here, or the join would take walks that go on
// differently for walks that met. (The address of the line before is carried too, but no line
// depends on it; the join passes it on by itself.)
struct FlatLineState {
    std::uint32_t SecondObjectShift = 0; // past the first code object's end: how far its addresses move
    bool ZeroRun = false;                // in zero filler: after a zero run or a return
    bool SecondBannerDone = false;       // the second code object's banner is written

    bool operator==(const FlatLineState&) const = default;
};

// The start of one line of the walk, and after the last one the state it stopped in.
struct LineTop {
    std::uint32_t Index = 0;
    std::uint32_t Line = 0;    // the chunk's lines written before it
    std::uint32_t Refs = 0;    // the chunk's string references before it
    std::uint32_t Address = 0; // the decoder's CurrentAddress: the line before it
    FlatLineState State;
};

} // namespace zorbix
