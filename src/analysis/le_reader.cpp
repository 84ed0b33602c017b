#include "analysis/le_reader.h"

#include <algorithm>

#include "analysis/input_file.h"
#include "base/byte_reader.h"

namespace zorbix {

namespace {

ByteReader HeaderReader(const ImageTables& image) { return ByteReader{image.LeHeader.data(), image.LeHeader.size()}; }

ByteReader ObjectReader(const ImageTables& image, std::uint32_t i) {
    if (i >= image.LeObjectCount || i >= MaxLeObjects) return ByteReader{};
    return ByteReader{image.LeObjectTable[i].data(), image.LeObjectTable[i].size()};
}

} // namespace

std::uint32_t LeHeaderField(const ImageTables& image, std::size_t offset) { return HeaderReader(image).U32Or(offset); }

std::uint16_t LeHeaderField16(const ImageTables& image, std::size_t offset) {
    return HeaderReader(image).U16Or(offset);
}

std::uint32_t LeObjectField(const ImageTables& image, std::uint32_t i, std::size_t offset) {
    return ObjectReader(image, i).U32Or(offset);
}

std::string LeObjectName(const ImageTables& image, std::uint32_t i) {
    std::string name;
    ObjectReader(image, i).Text(le::Name, le::NameLength, name);
    return name.empty() ? " n/a" : name;
}

ReadFailure ReadLeTables(InputData& in, ImageTables& image) {
    // A header cut short would list fields that the file does not hold.
    if (ReadInput(in, image.NewHeaderOffset, LeHeaderSize) < LeHeaderSize) return ReadFailure::LeCannotBeRead;
    std::copy_n(in.FileBuffer.begin(), LeHeaderSize, image.LeHeader.begin());

    // Only whole records count: a table that runs past the file keeps the objects before its end.
    const std::uint32_t wanted = std::min<std::uint32_t>(LeHeaderField(image, le::ObjectCount), MaxLeObjects);
    const std::uint64_t table = std::uint64_t{image.NewHeaderOffset} + LeHeaderField(image, le::ObjectTable);
    const std::uint32_t got = ReadInput(in, table, wanted * LeObjectRecordSize);
    image.LeObjectCount = got / LeObjectRecordSize;
    for (std::uint32_t i = 0; i < image.LeObjectCount; ++i)
        std::copy_n(in.FileBuffer.begin() + i * LeObjectRecordSize, LeObjectRecordSize, image.LeObjectTable[i].begin());
    image.IsLE = true;
    return ReadFailure::None;
}

void ComputeLeRegion(InputData& in, ImageTables& image, std::uint32_t& start, std::uint32_t& size) {
    start = LeHeaderField(image, le::DataPages);
    // Page counts and sizes are cut to the bytes the file holds from the data pages on, so a
    // damaged table cannot ask for more than the file can supply.
    const std::uint64_t available =
        start < in.InputFileSize ? std::min<std::uint64_t>(in.InputFileSize - start, UINT32_MAX) : 0;
    const std::uint64_t pageSize = LeHeaderField(image, le::PageSize);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < image.LeObjectCount; ++i) {
        // Computed in 64 bits: a wrapped offset would put the banner in the middle of another
        // object.
        const std::uint64_t index = LeObjectField(image, i, le::PageTableIndex);
        const std::uint64_t first = index == 0 ? NoLeObjectStart : (index - 1) * pageSize;
        image.LeObjectDataOffset[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(first, NoLeObjectStart));
        const std::uint64_t bytes = LeObjectField(image, i, le::PageCount) * pageSize;
        total = std::min(total + std::min(bytes, available), available);
    }
    size = static_cast<std::uint32_t>(total);
}

} // namespace zorbix
