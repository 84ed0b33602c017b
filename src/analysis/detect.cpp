#include "analysis/detect.h"

#include <algorithm>
#include <array>

#include "analysis/ne_reader.h"
#include "analysis/pe_reader.h"

namespace zorbix {

namespace {

// The format told from the file head: read(offset) gives the bytes from offset on, as many as
// the file has up to a buffer's worth. The new header's offset comes back for the readers.
template <typename Read>
ReadFailure Detect(Read read, FileFormat& format, std::uint16_t& newHeaderOffset) {
    format = FileFormat::Raw;
    const ByteReader head = read(0);
    if (head.Size == 0) return ReadFailure::EmptyFile;
    std::uint32_t newHeader;
    if (head.U16Or(0) != 0x5A4D || !head.U32(0x3C, newHeader)) return ReadFailure::None;
    newHeaderOffset = static_cast<std::uint16_t>(newHeader);
    const ByteReader header = read(newHeaderOffset);
    if (header.Size == 0) return ReadFailure::FileCannotBeRead;
    std::uint16_t signature;
    if (!header.U16(0, signature)) return ReadFailure::None;
    switch (signature) {
    case 0x454C:
        format = FileFormat::Le;
        break;
    case 0x454E:
        format = FileFormat::Ne;
        break;
    case 0x4550:
        format = FileFormat::Pe;
        break;
    default:
        break;
    }
    return ReadFailure::None;
}

} // namespace

ReadFailure DetectFormat(InputData& in, ImageTables& image, FileFormat& format) {
    return Detect([&](std::uint64_t offset) { return BufferReader(in, ReadInput(in, offset, DetectionBufferSize)); },
                  format, image.NewHeaderOffset);
}

std::optional<FileFormat> FormatOf(const InputData& in) {
    // The detection looks at the first 64 bytes and at the new header's first two.
    std::array<std::uint8_t, 64> bytes{};
    FileFormat format = FileFormat::Raw;
    std::uint16_t newHeader = 0;
    const ReadFailure failure = Detect(
        [&](std::uint64_t offset) {
            return ByteReader{bytes.data(), ReadInputInto(in, offset, bytes)};
        },
        format, newHeader);
    if (failure != ReadFailure::None) return std::nullopt;
    return format;
}

bool IsComFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.find(".com") != std::string_view::npos || name.find(".COM") != std::string_view::npos;
}

void BuildSingleObject(ImageTables& image, std::uint32_t start, std::uint32_t size) {
    image.IsSingleObject = true;
    image.ImageBase = 0;
    image.EntryPointRva = image.ExportDirectoryRva = image.ExportDirectorySize = image.ImportDirectoryRva =
        image.ResourceDirectoryRva = 0;
    image.ObjectCount = 1;
    image.EntryPointAddress = 0;
    image.ObjectTable[0] = ObjectEntry{.Name = "", .RawSize = size, .RawOffset = start};
    image.CodeSize = size;
    image.CodeFileOffset = start;
    image.CodeObjectName = image.IsLE ? "Linear Executable" : "BinaryCode";
    image.HasSecondCodeObject = false;
    image.SecondCodeSize = image.SecondCodeRva = 0;
    image.SecondCodeObjectName.clear();
    image.CodeRva = image.IsComFile ? ComLoadAddress : 0;
    image.EntryPointFileOffset = 0;
    image.RawImageSize = size;
}

std::uint32_t RawCodeSize(const InputData& in, const ImageTables& image, std::uint32_t start) {
    std::uint64_t fileSize = in.InputFileSize;
    // The limit cuts the file size, not the result: with start 0x10, a large COM file gives 0xFF9B
    // - 0x10 = 0xFF8B bytes.
    if (image.IsComFile && fileSize > ComCodeLimit) fileSize = ComCodeLimit;
    // A start offset past the COM limit leaves no code rather than a wrapped size.
    return start < fileSize ? static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSize - start, UINT32_MAX)) : 0;
}

namespace {
constexpr std::uint32_t RawSegmentSpan = 65536;
} // namespace

std::uint32_t RawSegmentCount(std::uint32_t rawImageSize) {
    // Dividing first avoids the overflow that adding 65,535 to a size near the 32-bit maximum
    // would cause.
    const std::uint32_t whole = rawImageSize / RawSegmentSpan;
    const std::uint32_t count = whole + (rawImageSize % RawSegmentSpan != 0 ? 1 : 0);
    return std::min<std::uint32_t>(count, MaxObjects);
}

std::optional<RawSegment> RawSegmentOf(std::uint32_t rawImageSize, std::uint32_t number) {
    if (number == 0 || number > RawSegmentCount(rawImageSize)) return std::nullopt;
    const std::uint32_t start = (number - 1) * RawSegmentSpan;
    // A code of 200,000 bytes has 4 segments; the fourth starts at 196,608 and holds 3,392 bytes.
    // The check above keeps start below rawImageSize, so the subtraction cannot wrap.
    return RawSegment{start, std::min<std::uint32_t>(rawImageSize - start, RawSegmentSpan - 1)};
}

std::uint64_t CutSizesToFile(const InputData& in, ImageTables& image) {
    auto available = [&](std::uint32_t offset) -> std::uint32_t {
        return offset >= in.InputFileSize
                   ? 0
                   : static_cast<std::uint32_t>(std::min<std::uint64_t>(in.InputFileSize - offset, UINT32_MAX));
    };
    if (!image.IsNE) image.CodeSize = std::min(image.CodeSize, available(image.CodeFileOffset));
    const std::uint64_t limit = std::min<std::uint64_t>(in.InputFileSize + 0xFFFF, MaxCodeBytes);
    if (image.RawImageSize > limit) image.RawImageSize = static_cast<std::uint32_t>(limit);
    std::uint64_t code = std::uint64_t{image.CodeSize} + image.SecondCodeSize;
    // A raw binary's code is the rest of the file, which its 32-bit size may not say.
    if (image.IsSingleObject && !image.IsLE && !image.IsComFile && in.InputFileSize > image.CodeFileOffset)
        code = in.InputFileSize - image.CodeFileOffset;
    return code > MaxCodeBytes ? code - MaxCodeBytes : 0;
}

ReadFailure CheckTableReadable(InputData& in, const ImageTables& image, FileFormat format) {
    if (format != FileFormat::Pe && format != FileFormat::Ne) return ReadFailure::None;
    // PE: the section table, found through SizeOfOptionalHeader as the reader found it.
    std::uint64_t at = 0xF8;
    // SizeOfOptionalHeader lies 0x14 bytes after the PE signature, and the section table follows
    // the optional header, which starts at 0x18. A new header at 0x80 with a size of 0xE0 puts the
    // table at 0x178.
    if (format == FileFormat::Pe && ReadInput(in, image.NewHeaderOffset + 0x14u, 2) == 2)
        at = image.NewHeaderOffset + 0x18u + BufferReader(in, 2).U16Or(0);
    return ReadInput(in, at, 512) == 0 ? ReadFailure::CannotReadInputFile : ReadFailure::None;
}

void FindDataObject(ImageTables& image, FileFormat format) {
    if (format == FileFormat::Ne) {
        FindNeDataSegments(image);
        image.DataRva = 0;
        return;
    }
    // Without objects the fallback below would index entry -1.
    if (image.ObjectCount == 0) return;
    int data = FindPeObjectBeforeLast(image, {"DATA", ".data"});
    if (data < 0) data = image.ObjectCount - 1;
    const ObjectEntry& o = image.ObjectTable[data];
    image.DataSize = o.RawSize;
    image.DataFileOffset = o.RawOffset;
    if (format == FileFormat::Pe)
        image.DataRva = o.Rva;
    else
        image.DataRva = image.IsComFile ? ComLoadAddress : image.CodeFileOffset;
}

} // namespace zorbix
