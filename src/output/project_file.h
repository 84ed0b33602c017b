#pragma once
// The project file: what a listing needs besides its text and its program's headers, so that a
// saved listing reopens without a walk: the line sizes, marks and colours, the string data
// references, the imports the 16-bit walk found, the segment lines and the navigation values.
// Little-endian values in a fixed order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/detect.h"
#include "app/state.h"
#include "base/byte_reader.h"

namespace zorbix {

// The whole file, built in memory. The listing is read for what identifies it.
std::vector<std::uint8_t> BuildProjectFile(DisassemblyState& s);

// The largest project file that a listing file of listingBytes can have.
std::uint64_t LargestProjectFile(std::uint64_t listingBytes);

// The first bytes of the file: the program's extension, at most four characters; nothing when
// the file ends before the head that holds it and the raw binary's record.
std::optional<std::string> ProjectInputExtension(ByteReader project);
// Where a raw binary's code starts, which the headers-only load needs before the rest is read:
// from the tagged record in the reserved bytes; 0 for a file without it.
std::uint32_t ProjectRawStartOffset(ByteReader project);

// What identifies the program a project was saved from: its format, its size and a checksum of
// its first bytes, so that a program replaced since is found before anything is read from it.
struct ProgramRecord {
    FileFormat Format = FileFormat::Raw;
    std::uint64_t Size = 0;
    std::uint32_t HeadChecksum = 0;
    bool operator==(const ProgramRecord&) const = default;
};
// The program as it is now.
ProgramRecord ProgramRecordOf(const InputData& in);
// The record the project keeps; nothing for a project saved before projects kept one.
std::optional<ProgramRecord> ProjectProgramRecord(ByteReader project);

enum class ProjectFault {
    None,
    CutShort,
    ExtraBytes,
    TooManyLines,
    LineOutsideListing,
    MarkOutsideListing,
    TooManyStringRefs,
    StringDataTooLarge,
    StringOutsideData,
    StringWithoutEnd,
    TooManyFunctions,
    TooManySegments,
    ListingDoesNotMatch,
    ListingReplaced, // the listing is not the one the project was saved with
};

// Reads the project into s, whose tables a headers-only load has just rebuilt from the program
// and whose working file is the project's listing. Every count is checked against the
// capacities, and the line sizes against the listing file; on a fault s is left half-filled and
// is to be dropped.
ProjectFault ReadProjectFile(DisassemblyState& s, ByteReader project);

// The "Error" message that refuses a damaged project file, or one whose listing is another.
std::string ProjectFaultText(ProjectFault fault, const std::string& projectPath);
// The "Error" message that refuses a project whose program is no longer the one it was saved from.
std::string ProgramMismatchText(const ProgramRecord& saved, const ProgramRecord& now, const std::string& projectPath,
                                const std::string& sourcePath);

} // namespace zorbix
