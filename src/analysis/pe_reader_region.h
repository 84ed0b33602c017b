#pragma once
// A block of file data read for a PE table, addressed by RVA. Every read is checked against
// the data read; an RVA outside it reads nothing.
#include <cstdint>

#include "base/byte_reader.h"

namespace zorbix {

struct PeRegion {
    ByteReader Data;
    std::uint32_t Rva = 0; // the RVA of the first byte of Data

    // Position of the byte at rva + offset in Data. An RVA below the region maps past any
    // data, so reads there fail instead of wrapping round.
    std::uint64_t Position(std::uint32_t rva, std::uint64_t offset = 0) const {
        return rva >= Rva ? std::uint64_t{rva} - Rva + offset : UINT64_MAX;
    }
};

} // namespace zorbix
