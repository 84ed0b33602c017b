// The function table of a PE32+ image: 12-byte entries of begin RVA, end RVA and unwind data.
// The walk takes the begin RVAs as places no instruction may run across.
#include <algorithm>

#include "analysis/input_file.h"
#include "analysis/pe_reader.h"

namespace zorbix {

namespace {

constexpr std::uint32_t FunctionEntrySize = 12;

} // namespace

void ReadPeFunctionStarts(InputData& in, ImageTables& image) {
    image.FunctionStarts.clear();
    if (!image.IsPe32Plus || image.ExceptionDirectorySize == 0) return;
    const int holder = FindPeObjectHolding(image, image.ExceptionDirectoryRva);
    if (holder < 0) return;
    const ObjectEntry& o = image.ObjectTable[holder];
    const std::uint32_t into = image.ExceptionDirectoryRva - o.Rva;
    if (into >= o.RawSize) return;
    const std::uint32_t size = std::min(image.ExceptionDirectorySize, o.RawSize - into);
    const std::uint32_t got = ReadInput(in, std::uint64_t{o.RawOffset} + into, size);
    const ByteReader table = BufferReader(in, got);
    const std::uint32_t entries = std::min<std::uint32_t>(got / FunctionEntrySize, MaxFunctionStarts);
    image.FunctionStarts.reserve(entries);
    for (std::uint32_t i = 0; i < entries; ++i)
        image.FunctionStarts.push_back(table.U32Or(std::uint64_t{i} * FunctionEntrySize));
    // Linkers sort the table; a damaged one is sorted here, so the walk can step through it.
    std::sort(image.FunctionStarts.begin(), image.FunctionStarts.end());
    image.FunctionStarts.erase(std::unique(image.FunctionStarts.begin(), image.FunctionStarts.end()),
                               image.FunctionStarts.end());
}

} // namespace zorbix
