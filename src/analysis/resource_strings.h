#pragma once
// String tables: each resource of the type holds a block of 16 counted strings, the block's
// number (from 1) giving their ids, (number - 1) * 16 + index.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/resource_text.h"
#include "base/byte_reader.h"

namespace zorbix {

struct StringResource {
    std::uint16_t Id = 0;
    std::uint16_t Language = 0;
    std::u16string Text;
};

// Appends the strings of block `block` to out; an empty string is no string. PE strings have
// a count of UTF-16 units, NE strings a count byte and ANSI bytes. False when the data ends
// before the 16th string or the block number gives no ids (0, or past 4096); the strings before
// the end are kept.
bool DecodeStringBlock(const ByteReader& data, ResourceFormat format, std::uint16_t block, std::uint16_t language,
                       std::vector<StringResource>& out);

} // namespace zorbix
