#pragma once
// Possible string data references: the text at an address in the data, wrapped over a first
// line and continuation lines, stored for the String Data References list.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/capacities.h"
#include "base/zeroed_array.h"
#include "listing/listing_store.h"

namespace zorbix {

// The texts of the possible string data references, for the String Data References list.
struct StringRefTable {
    // Zeroed pages from calloc: a listing with few texts touches little of the megabyte.
    ZeroedArray<char> StringPool; // each text ends with a zero byte
    std::uint32_t StringPoolUsed = 0;
    ZeroedArray<std::uint32_t> StringOffsets; // per reference, its text's offset in the pool
    std::uint32_t StringRefCount = 0;
    // The references it takes: MaxStringRefs, lower where a test fills the table; a load keeps it.
    std::uint32_t RefLimit = MaxStringRefs;
};

// Empties the table for the next listing, its pool and offsets allocated afresh. False when they
// cannot be.
bool ResetStringRefs(StringRefTable& t);

// Below it the pool has room for the longest entry: a first line's part of at most 47
// characters (its opening quote, and L, among them), the closing quote and the zero byte.
inline constexpr std::uint32_t StringPoolLimit = StringPoolSize - 200;
inline constexpr std::size_t MaxStringChars = 391;

inline bool IsTextByte(std::uint8_t b) { return b >= 32 && b <= 125; }

// True while another reference may be collected.
inline bool StringRefRoom(const StringRefTable& t) {
    return t.StringPoolUsed < StringPoolLimit && t.StringRefCount < t.RefLimit;
}

// Stores the first line's text (quoted) in the pool and writes the reference block: a blank
// line when needBlank, the reference line, the continuation lines. quoted is the text with
// its opening quote; prefix the reference line's text before it; indent the continuation
// lines' leading spaces (40 or 44).
void WriteStringReference(ListingStore& st, StringRefTable& t, std::string& noteText, std::string_view prefix,
                          std::string_view quoted, std::size_t indent, bool& needBlank);

// Writes prefix and the first part of quoted (a text that begins with its opening quote), closed
// by a quote, as one line, left in noteText, and the rest of quoted on continuation lines: indent
// spaces, "->" and the piece in quotes. marked: every line carries the string reference mark.
void WriteWrappedText(ListingStore& st, std::string& noteText, std::string_view prefix, std::string_view quoted,
                      std::size_t indent, bool marked);

// The separator line under a reference block (34 spaces and a bar), with the marks pending.
void WriteSeparatorLine(ListingStore& st);

} // namespace zorbix
