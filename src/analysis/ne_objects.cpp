#include <algorithm>
#include <cstdio>

#include "analysis/ne_reader.h"

namespace zorbix {

namespace {

// Segment data never lies past the end of the file: an offset beyond it is taken as the end,
// and a length as what the file holds from there, so no size taken from a damaged header asks
// for more than the file can supply.
std::uint32_t SegmentFileOffset(const DisassemblyState& s, std::uint16_t sector) {
    const std::uint64_t offset = std::uint64_t{sector} << NeAlignmentShift(s);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>({offset, s.InputFileSize, UINT32_MAX}));
}

std::uint32_t SegmentFileLength(const DisassemblyState& s, std::uint32_t offset,
                                std::uint16_t length) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(
        length, s.InputFileSize - std::min<std::uint64_t>(offset, s.InputFileSize)));
}

} // namespace

bool BuildNeObjects(DisassemblyState& s, Host& host) {
    host.Repaint();
    s.IsSingleObject = false;
    s.ImageBase = s.BaseOfCode = s.BaseOfData = s.SizeOfImage = s.SizeOfInitializedData = 0;
    s.EntryPointRva = s.ExportDirectoryRva = s.ExportDirectorySize = s.ImportDirectoryRva = 0;
    s.ObjectCount = NeSegmentCount(s);
    s.EntryPointAddress = NeHeaderReader(s).U32Or(NeEntryPointField);

    std::size_t highest = 0, lowest = 0;
    s.CodeSize = 0;
    for (std::size_t i = 0; i < s.ObjectCount; ++i) {
        const NeSegmentRecord& seg = s.SegmentTable[i];
        ObjectEntry& o = s.ObjectTable[i];
        const bool data = seg.Flags & NeDataSegmentFlag;
        char name[16];
        std::snprintf(name, sizeof name, data ? "DSEG%03lu" : "CSEG%03lu",
                      static_cast<unsigned long>(i + 1));
        o.Name = name;
        o.Flags = seg.Flags;
        o.RawOffset = SegmentFileOffset(s, seg.SectorOffset);
        o.RawSize = SegmentFileLength(s, o.RawOffset, seg.Length);
        o.Rva = o.VirtualSize = 0;
        if (!data) s.CodeSize += o.RawSize;
        if (seg.SectorOffset > s.SegmentTable[highest].SectorOffset) highest = i;
        if (seg.SectorOffset < s.SegmentTable[lowest].SectorOffset) lowest = i;
    }
    s.CodeObjectName = "Segment 1";
    s.HasSecondCodeObject = false;
    s.SecondCodeObjectName.clear();
    s.SecondCodeSize = s.SecondCodeRva = 0;
    s.CodeRva = 0;
    s.EntryPointFileOffset = 0;
    s.CodeFileOffset = s.ObjectTable[lowest].RawOffset;
    // Room for the relocation records behind the last segment's data.
    const std::uint64_t image = std::uint64_t{s.ObjectTable[highest].RawOffset} - s.CodeFileOffset +
                                s.ObjectTable[highest].RawSize + 0xFFFF;
    s.RawImageSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(image, UINT32_MAX));
    return true;
}

void FindNeDataSegments(DisassemblyState& s) {
    s.DataSegmentCount = 0;
    for (std::size_t i = 0; i < s.ObjectCount; ++i)
        if (s.ObjectTable[i].Name.starts_with("DSEG"))
            s.DataSegmentNumbers[s.DataSegmentCount++] = static_cast<std::uint32_t>(i + 1);
    // The hex data display starts at the last data segment.
    s.DataSegmentIndex = s.DataSegmentIndexMax = s.DataSegmentCount;
    if (s.DataSegmentCount == 0) {
        s.DataSize = s.DataFileOffset = 0;
    } else {
        const ObjectEntry& last = s.ObjectTable[s.DataSegmentNumbers[s.DataSegmentCount - 1] - 1];
        s.DataSize = last.RawSize;
        s.DataFileOffset = last.RawOffset;
    }
    s.DataRva = 0;
}

} // namespace zorbix
