#pragma once
// Recognising a file's format, and the parts of the image summary that every format shares:
// the single object of LE and raw files, the data object, the sizes cut to the file.
#include <cstdint>
#include <optional>
#include <string_view>

#include "analysis/image_tables.h"
#include "analysis/input_file.h"
#include "analysis/read_failure.h"

namespace zorbix {

enum class FileFormat : std::uint8_t { Raw, Pe, Ne, Le };

inline constexpr std::uint32_t ComCodeLimit = 0xFF9B;
inline constexpr std::uint32_t ComLoadAddress = 0x100;

// Reads the file head and the new header, if any, and tells the format.
ReadFailure DetectFormat(InputData& in, ImageTables& image, FileFormat& format);
// The format DetectFormat will tell, read aside (FileBuffer and the tables stay as they are);
// none when the detection will fail.
std::optional<FileFormat> FormatOf(const InputData& in);

// A COM file: ".com" or ".COM" in the file's own name (its folders do not count).
bool IsComFileName(std::string_view path);

// The one object of an LE region or a raw binary: size bytes from start.
void BuildSingleObject(ImageTables& image, std::uint32_t start, std::uint32_t size);
// The code of a raw binary from start on: a COM file ends at ComCodeLimit, and a start past
// the end leaves no code.
std::uint32_t RawCodeSize(const InputData& in, const ImageTables& image, std::uint32_t start);

// Raw 16-bit code is cut into segments that begin every 65,536 bytes of the code and hold at
// most 65,535 of them; at most MaxObjects segments.
struct RawSegment {
    std::uint32_t Start = 0; // from the first byte of the code
    std::uint32_t Length = 0;
};
std::uint32_t RawSegmentCount(std::uint32_t rawImageSize);
// Segment number (from 1) of a code of rawImageSize bytes; none past the last.
std::optional<RawSegment> RawSegmentOf(std::uint32_t rawImageSize, std::uint32_t number);

// The most code a walk takes: its buffer indices are 32-bit, with room for an instruction that
// runs past the last byte.
inline constexpr std::uint32_t MaxCodeBytes = 0xFFFFFF00;

// The sizes a header gives, cut to what the file can supply before anything is sized from them,
// and the code to MaxCodeBytes. Returns how many bytes of the code lie past that limit, which no
// listing shows (0 for every file of less than 4 GB).
std::uint64_t CutSizesToFile(const InputData& in, ImageTables& image);

// PE and NE: the first 512 bytes at the section (segment) table must be readable.
ReadFailure CheckTableReadable(InputData& in, const ImageTables& image, FileFormat format);

// The data object: PE "DATA" or ".data" (else the last object), NE the last data segment.
void FindDataObject(ImageTables& image, FileFormat format);

} // namespace zorbix
