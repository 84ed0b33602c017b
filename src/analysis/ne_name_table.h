#pragma once
// The name tables of an NE file (resident and nonresident names): entries of a length byte,
// the name and a 16-bit ordinal, ended by a zero length. The program's own tables and those of
// the system module files are read alike.
#include <cstdint>
#include <string_view>

#include "base/byte_reader.h"

namespace zorbix {

// Calls take(name, ordinal) for each entry of the table at `at`, until a zero length, an entry
// that runs past the data, or take answering false.
template <typename Take>
void ReadNeNameTable(const ByteReader& r, std::uint64_t at, Take&& take) {
    std::uint8_t length;
    std::uint16_t ordinal;
    while (r.U8(at, length) && length != 0 && r.U16(at + 1 + length, ordinal)) {
        if (!take(std::string_view(reinterpret_cast<const char*>(r.Data + at + 1), length), ordinal)) return;
        at += 3u + length;
    }
}

} // namespace zorbix
