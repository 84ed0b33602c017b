#pragma once
#include <cstdint>
#include <string>

#include "app/byte_reader.h"
#include "app/state.h"

namespace zorbix {

// Opens path read-only as InputFile and records InputPath, InputFileSize. False when it
// cannot be opened.
bool OpenInputFile(DisassemblyState& s, const std::string& path);

// Reads up to count bytes at offset into the start of FileBuffer, never past FileBufferSize.
// Returns the number of bytes that arrived.
std::uint32_t ReadInput(DisassemblyState& s, std::uint64_t offset, std::uint32_t count);

// The bytes of FileBuffer that the last ReadInput filled, for checked reading.
ByteReader BufferReader(const DisassemblyState& s, std::uint32_t length);

} // namespace zorbix
