#pragma once
// The input file and the buffer its bytes are read into: first the file head for detection,
// then the header tables, then the code a walk decodes.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/file_region.h"
#include "base/zeroed_array.h"

namespace zorbix {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct InputData {
    FileHandle InputFile;
    std::string InputPath;
    std::string InputTitle;     // the file name without its folders
    std::string InputExtension; // after the file name's last "."
    std::uint64_t InputFileSize = 0;
    ZeroedArray<std::uint8_t> FileBuffer;
    std::uint64_t FileBufferSize = 0;
    // The code a walk decodes, from the code's file offset on: open only while the walk runs.
    FileRegion CodeRegion;
};

// The buffer sized for the detection read of the next load. False when it cannot be allocated.
bool ResetFileBuffer(InputData& in);

// Opens path read-only as InputFile and records InputPath, InputFileSize. False when it
// cannot be opened or is no regular file (never waiting on a FIFO), with whyNot, when given, the
// reason.
bool OpenInputFile(InputData& in, const std::string& path, std::string* whyNot = nullptr);

// Reads up to count bytes at offset into the start of FileBuffer, never past FileBufferSize.
// Returns the number of bytes that arrived.
std::uint32_t ReadInput(InputData& in, std::uint64_t offset, std::uint32_t count);
// The same into a buffer of the caller's, for readers that must leave FileBuffer alone.
std::uint32_t ReadInputInto(const InputData& in, std::uint64_t offset, std::span<std::uint8_t> out);

// Opens CodeRegion on length bytes from offset, as far as the file holds them (a walk reads
// zeros past them). False when they cannot be had in memory.
bool OpenCodeRegion(InputData& in, std::uint64_t offset, std::uint64_t length);
// Whether the file is no longer what it was when it was opened: its size changed, or the code
// region lost bytes. A listing made meanwhile shows bytes that are not there.
bool InputChanged(const InputData& in, std::uint64_t& sizeNow);

// The bytes of FileBuffer that the last ReadInput filled, for checked reading.
ByteReader BufferReader(const InputData& in, std::uint32_t length);

} // namespace zorbix
