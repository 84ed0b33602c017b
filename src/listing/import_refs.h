#pragma once
// Calls and jumps that reach an imported function: through its import slot, or through a
// jump thunk (FF 25 slot) that a relative call or jump lands on.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/image_tables.h"
#include "listing/code_walk.h"

namespace zorbix {

// Slot addresses of ImportTable sorted for lookup; equal slots keep table order, so the
// first entry in table order wins as in a linear scan.
struct ImportSlotIndex {
    struct Entry {
        std::uint32_t Slot;
        std::string Reference; // the "* Reference To" line
    };
    std::vector<Entry> Entries;
};

ImportSlotIndex BuildImportSlotIndex(const ImageTables& image);

// True, with the reference line in NoteText, when slot is an import slot; else NoteText is "".
bool ImportSlotReference(std::string& noteText, const ImportSlotIndex& index, std::uint32_t slot);

// lastIndex is the buffer index of the call's or jump's last byte, displacement its rel32.
// True when the target is an FF 25 thunk through a known slot. NoteText is left alone when
// the target is no thunk.
bool ImportThunkReference(WalkRecords& s, const ImportSlotIndex& index, std::uint32_t displacement,
                          std::uint32_t lastIndex);
// The same in 64-bit code, where the thunk is jmp qword ptr [rip+x] (FF 25 or 48 FF 25) and its
// slot the RVA it names.
bool ImportThunkReference64(WalkRecords& s, const ImportSlotIndex& index, std::uint32_t displacement,
                            std::uint32_t lastIndex);

} // namespace zorbix
