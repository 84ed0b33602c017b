#include <algorithm>
#include <cstdio>

#include "analysis/ne_reader.h"

namespace zorbix {

namespace {

// Segment data never lies past the end of the file: an offset beyond it is taken as the end,
// and a length as what the file holds from there, so no size taken from a damaged header asks
// for more than the file can supply.
std::uint32_t SegmentFileOffset(const InputData& in, const ImageTables& image, std::uint16_t sector) {
    const std::uint64_t offset = std::uint64_t{sector} << NeAlignmentShift(image);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>({offset, in.InputFileSize, UINT32_MAX}));
}

std::uint32_t SegmentFileLength(const InputData& in, std::uint32_t offset, std::uint16_t length) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(length, in.InputFileSize - std::min<std::uint64_t>(offset, in.InputFileSize)));
}

} // namespace

void BuildNeObjects(InputData& in, ImageTables& image) {
    image.IsSingleObject = false;
    image.ImageBase = 0;
    image.EntryPointRva = image.ExportDirectoryRva = image.ExportDirectorySize = image.ImportDirectoryRva =
        image.ResourceDirectoryRva = 0;
    image.ObjectCount = image.NeSegmentCount;
    image.EntryPointAddress = NeHeaderReader(image).U32Or(NeEntryPointField);

    std::size_t highest = 0, lowest = 0;
    image.CodeSize = 0;
    image.NeDataSegmentCount = image.NeCodeSegmentCount = image.NeLastCodeSegment = 0;
    for (std::size_t i = 0; i < image.ObjectCount; ++i) {
        const NeSegmentRecord& seg = image.SegmentTable[i];
        ObjectEntry& o = image.ObjectTable[i];
        const bool data = seg.Flags & NeDataSegmentFlag;
        if (data) {
            ++image.NeDataSegmentCount;
        } else {
            ++image.NeCodeSegmentCount;
            image.NeLastCodeSegment = static_cast<std::uint32_t>(i + 1);
        }
        char name[16];
        std::snprintf(name, sizeof name, data ? "DSEG%03lu" : "CSEG%03lu", static_cast<unsigned long>(i + 1));
        o.Name = name;
        o.Flags = seg.Flags;
        o.RawOffset = SegmentFileOffset(in, image, seg.SectorOffset);
        o.RawSize = SegmentFileLength(in, o.RawOffset, seg.Length);
        o.Rva = o.VirtualSize = 0;
        if (!data) image.CodeSize += o.RawSize;
        if (seg.SectorOffset > image.SegmentTable[highest].SectorOffset) highest = i;
        if (seg.SectorOffset < image.SegmentTable[lowest].SectorOffset) lowest = i;
    }
    image.CodeObjectName = "Segment 1";
    image.HasSecondCodeObject = false;
    image.SecondCodeObjectName.clear();
    image.SecondCodeSize = image.SecondCodeRva = 0;
    image.CodeRva = 0;
    image.EntryPointFileOffset = 0;
    image.CodeFileOffset = image.ObjectTable[lowest].RawOffset;
    // Room for the relocation records behind the last segment's data.
    const std::uint64_t size = std::uint64_t{image.ObjectTable[highest].RawOffset} - image.CodeFileOffset +
                               image.ObjectTable[highest].RawSize + 0xFFFF;
    image.RawImageSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
}

void FindNeDataSegments(ImageTables& image) {
    image.DataSegmentCount = 0;
    for (std::size_t i = 0; i < image.ObjectCount; ++i)
        if (image.ObjectTable[i].Name.starts_with("DSEG"))
            image.DataSegmentNumbers[image.DataSegmentCount++] = static_cast<std::uint32_t>(i + 1);
    if (image.DataSegmentCount == 0) {
        image.DataSize = image.DataFileOffset = 0;
    } else {
        const ObjectEntry& last = image.ObjectTable[image.DataSegmentNumbers[image.DataSegmentCount - 1] - 1];
        image.DataSize = last.RawSize;
        image.DataFileOffset = last.RawOffset;
    }
    image.DataRva = 0;
}

} // namespace zorbix
