#include "analysis/le_reader.h"

#include <algorithm>

#include "analysis/input_file.h"
#include "app/byte_reader.h"

namespace zorbix {

namespace {

ByteReader HeaderReader(const DisassemblyState& s) {
    return ByteReader{s.LeHeader.data(), s.LeHeader.size()};
}

ByteReader ObjectReader(const DisassemblyState& s, std::uint32_t i) {
    if (i >= s.LeObjectCount || i >= MaxLeObjects) return ByteReader{};
    return ByteReader{s.LeObjectTable[i].data(), s.LeObjectTable[i].size()};
}

} // namespace

std::uint32_t LeHeaderField(const DisassemblyState& s, std::size_t offset) {
    return HeaderReader(s).U32Or(offset);
}

std::uint16_t LeHeaderField16(const DisassemblyState& s, std::size_t offset) {
    return HeaderReader(s).U16Or(offset);
}

std::uint32_t LeObjectField(const DisassemblyState& s, std::uint32_t i, std::size_t offset) {
    return ObjectReader(s, i).U32Or(offset);
}

std::string LeObjectName(const DisassemblyState& s, std::uint32_t i) {
    std::string name;
    ObjectReader(s, i).Text(le::Name, le::NameLength, name);
    return name.empty() ? " n/a" : name;
}

bool ReadLeTables(DisassemblyState& s, Host& host) {
    // A header cut short would list fields that the file does not hold.
    if (ReadInput(s, s.NewHeaderOffset, LeHeaderSize) < LeHeaderSize) {
        ShowMessage(host, "Orlenix Message", "LE File Cannot Be Read");
        return false;
    }
    std::copy_n(s.FileBuffer.begin(), LeHeaderSize, s.LeHeader.begin());

    // Only whole records count: a table that runs past the file keeps the objects before its end.
    const std::uint32_t wanted =
        std::min<std::uint32_t>(LeHeaderField(s, le::ObjectCount), MaxLeObjects);
    const std::uint64_t table =
        std::uint64_t{s.NewHeaderOffset} + LeHeaderField(s, le::ObjectTable);
    const std::uint32_t got = ReadInput(s, table, wanted * LeObjectRecordSize);
    s.LeObjectCount = got / LeObjectRecordSize;
    for (std::uint32_t i = 0; i < s.LeObjectCount; ++i)
        std::copy_n(s.FileBuffer.begin() + i * LeObjectRecordSize, LeObjectRecordSize,
                    s.LeObjectTable[i].begin());
    s.IsLE = true;
    return true;
}

void ComputeLeRegion(DisassemblyState& s, std::uint32_t& start, std::uint32_t& size) {
    start = LeHeaderField(s, le::DataPages);
    // Page counts and sizes are cut to the bytes the file holds from the data pages on, so a
    // damaged table cannot ask for more than the file can supply.
    const std::uint64_t available =
        start < s.InputFileSize ? std::min<std::uint64_t>(s.InputFileSize - start, UINT32_MAX) : 0;
    const std::uint64_t pageSize = LeHeaderField(s, le::PageSize);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < s.LeObjectCount; ++i) {
        s.LeObjectBannerDone[i] = false;
        // Computed in 64 bits: a wrapped offset would put the banner in the middle of another
        // object.
        const std::uint64_t index = LeObjectField(s, i, le::PageTableIndex);
        const std::uint64_t first = index == 0 ? NoLeObjectStart : (index - 1) * pageSize;
        s.LeObjectDataOffset[i] =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(first, NoLeObjectStart));
        const std::uint64_t bytes = LeObjectField(s, i, le::PageCount) * pageSize;
        total = std::min(total + std::min(bytes, available), available);
    }
    size = static_cast<std::uint32_t>(total);
}

} // namespace zorbix
