#pragma once
// Why a reader could not read a file. The readers show nothing; the load step turns each reason
// into what the user is told.
#include <cstdint>

namespace zorbix {

enum class ReadFailure : std::uint8_t {
    None,                // read
    Silent,              // not read, and nothing to tell
    FileCannotBeRead,    // the new header cannot be read
    Pe32Plus,            // a 64-bit PE image
    PeNoObjects,         // a PE image without a section
    NeCannotBeRead,      // the NE header is cut short
    NeZeroSegments,      // an NE image without a segment
    LeCannotBeRead,      // the LE header is cut short
    NoExportDllName,     // the export directory names no module that can be read
    CannotReadInputFile, // the section or segment table cannot be read
};

} // namespace zorbix
