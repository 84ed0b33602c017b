#pragma once
// The relocation records of a 16-bit code segment, for the segment walk: the fixup map that gives
// the record of any segment offset in one step, the functions the records import (named from the
// system module files), and the texts that the records put into the listing: fixup data lines
// and relocated operands.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/image_tables.h"
#include "decoder/decode_context.h"
#include "listing/code_walk.h"
#include "listing/walk_state.h"

namespace zorbix {

struct Relocation {
    std::uint8_t Source = 0;
    std::uint8_t Type = 0;
    std::uint16_t Offset = 0;
    std::uint16_t Target = 0; // module index, or segment number (0xFF: movable entry)
    std::uint16_t Value = 0;  // ordinal, or offset
};

// The records of the segment being walked, its fixup map (one entry per segment offset: the
// record's number from 1, or 0), and the imports found in the segments so far.
struct SegmentFixups {
    const ImageTables& Image;
    WalkState& Walk; // the map is its RelocationBuffer; the system module names are cached there
    SegmentWalkFinds& Finds;
    const std::vector<std::string>& ModuleFolders; // where the system module files are looked for
    std::vector<Relocation> Relocations;
};

// Reads the count records that follow the segment's walkLength bytes of code and maps the
// locations each fixes up. The map has been allocated.
void ReadRelocations(SegmentFixups& f, const DecodeContext& c, std::uint32_t walkLength, std::uint32_t count);

// Adds the functions that the segment's records import to Finds, each name once per module.
void CollectImports(SegmentFixups& f);

// The record that fixes up segment offset `offset`; null for none.
const Relocation* FixupAt(const SegmentFixups& f, std::uint32_t offset);

// The text of the fixup data word at segment offset `offset` ("dw OFFSET ADDR of ..." or "dw SEG
// ADDR of ..."), when a record makes one there; it is an import reference.
std::optional<std::string> FixupDataText(const SegmentFixups& f, std::uint32_t offset);

// What a relocation puts in place of the operand value at the end of an instruction line: the
// last Cut characters (the value as the decoder wrote it) give way to Text.
struct RelocatedText {
    std::size_t Cut = 0;
    std::string Text;
    bool ImportReference = false;
};

// The relocation of the operand of the instruction whose opcode byte is at segment offset
// opcodeOffset and whose last byte is at lastOffset, when a record fixes it up.
std::optional<RelocatedText> RelocatedOperand(const SegmentFixups& f, const DecodeContext& c,
                                              std::uint32_t opcodeOffset, std::uint32_t lastOffset);

} // namespace zorbix
