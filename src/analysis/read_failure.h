#pragma once
// Why a reader could not read a file. The readers show nothing; the load step turns each reason
// into what the user is told: every one has its message.
#include <cstdint>

namespace zorbix {

enum class ReadFailure : std::uint8_t {
    None,                  // read
    EmptyFile,             // the file holds no byte
    FileCannotBeRead,      // the new header cannot be read
    Pe32Plus,              // a 64-bit PE image of code other than x86-64
    PeNoObjects,           // a PE image without a section
    PeObjectTableOutside,  // the section table lies past the end of the file
    PeImportsCannotBeRead, // the object of the imports cannot be read whole
    ExportsOutside,        // the export directory lies in no object's data
    ExportsCutShort,       // the export directory is cut short by its object's end
    NeCannotBeRead,        // the NE header is cut short
    NeZeroSegments,        // an NE image without a segment
    LeCannotBeRead,        // the LE header is cut short
    NoExportDllName,       // the export directory names no module that can be read
    CannotReadInputFile,   // the section or segment table cannot be read
};

} // namespace zorbix
