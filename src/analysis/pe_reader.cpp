#include "analysis/pe_reader.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "analysis/input_file.h"
#include "base/byte_reader.h"

namespace zorbix {

namespace {

// Offsets from the start of the new header ("PE" signature).
constexpr std::uint64_t MachineField = 0x04;
constexpr std::uint64_t NumberOfSectionsField = 0x06;
constexpr std::uint64_t SizeOfOptionalHeaderField = 0x14;
constexpr std::uint64_t OptionalHeaderStart = 0x18;

// Where the two optional header layouts differ: PE32+ has no BaseOfData and a 64-bit ImageBase,
// which moves the data directories 16 bytes on.
struct OptionalHeaderLayout {
    std::uint64_t ImageBase;
    std::uint64_t NumberOfRvaAndSizes;
    std::uint64_t DataDirectories;
};
constexpr OptionalHeaderLayout Pe32Layout{0x34, 0x74, 0x78};
constexpr OptionalHeaderLayout Pe32PlusLayout{0x30, 0x84, 0x88};

constexpr std::uint16_t Pe32PlusMagic = 0x20B;
constexpr std::uint16_t MachineAmd64 = 0x8664;
constexpr std::uint32_t ExportDirectoryIndex = 0;
constexpr std::uint32_t ImportDirectoryIndex = 1;
constexpr std::uint32_t ResourceDirectoryIndex = 2;
constexpr std::uint32_t ExceptionDirectoryIndex = 3;
// Imports, resources, relocations, the import address table and the delayed imports.
constexpr std::uint32_t TableDirectoryIndices[] = {1, 2, 5, 12, 13};
static_assert(std::size(TableDirectoryIndices) == std::tuple_size_v<decltype(ImageTables::TableSpans)>);

constexpr std::uint32_t SectionTableReadSize = 8192;
constexpr std::uint32_t SectionHeaderSize = 40;
constexpr std::uint32_t ExecutableFlag = 0x20000000;

// The bytes of the new header that the detection read left in FileBuffer.
ByteReader NewHeaderReader(const InputData& in, const ImageTables& image) {
    std::uint64_t available = in.InputFileSize > image.NewHeaderOffset ? in.InputFileSize - image.NewHeaderOffset : 0;
    return BufferReader(in, static_cast<std::uint32_t>(std::min<std::uint64_t>(available, in.FileBufferSize)));
}

// A data directory entry counts only when the header says it has that many entries; past
// them lie other bytes, often the section table.
std::uint32_t DirectoryField(const ByteReader& h, const OptionalHeaderLayout& layout, std::uint32_t index,
                             std::uint32_t field) {
    // A header that states 1 entry has an export directory (index 0), but its import directory
    // (index 1) reads as 0, which callers take as absent.
    if (index >= h.U32Or(layout.NumberOfRvaAndSizes)) return 0;
    return h.U32Or(layout.DataDirectories + 8 * index + field);
}

void ReadHeaderValues(ImageTables& image, const ByteReader& h) {
    const OptionalHeaderLayout& layout = image.IsPe32Plus ? Pe32PlusLayout : Pe32Layout;
    image.EntryPointRva = h.U32Or(0x28);
    if (image.IsPe32Plus)
        image.ImageBase64 = h.U64Or(layout.ImageBase);
    else
        image.ImageBase = h.U32Or(layout.ImageBase);
    image.ExportDirectoryRva = DirectoryField(h, layout, ExportDirectoryIndex, 0);
    image.ExportDirectorySize = DirectoryField(h, layout, ExportDirectoryIndex, 4);
    image.ImportDirectoryRva = DirectoryField(h, layout, ImportDirectoryIndex, 0);
    image.ResourceDirectoryRva = DirectoryField(h, layout, ResourceDirectoryIndex, 0);
    if (image.IsPe32Plus) {
        image.ExceptionDirectoryRva = DirectoryField(h, layout, ExceptionDirectoryIndex, 0);
        image.ExceptionDirectorySize = DirectoryField(h, layout, ExceptionDirectoryIndex, 4);
    }
    for (std::size_t i = 0; i < image.TableSpans.size(); ++i)
        image.TableSpans[i] = {DirectoryField(h, layout, TableDirectoryIndices[i], 0),
                               DirectoryField(h, layout, TableDirectoryIndices[i], 4)};
    image.EntryPointAddress = image.ImageBase + image.EntryPointRva;
}

// What the file holds of size bytes at offset.
std::uint32_t CutToFile(std::uint32_t offset, std::uint32_t size, std::uint64_t fileSize) {
    // Returning early keeps the subtraction below from wrapping. In a file of 0x1000 bytes, 0x400
    // bytes at 0xE00 are cut to 0x200, and a block that starts at 0x1000 has none.
    if (offset >= fileSize) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, fileSize - offset));
}

// Offsets are those inside one 40-byte section header that starts at at. RawOffset has to be read
// before RawSize, because the size is cut to what the file holds from that offset.
ObjectEntry ReadSectionHeader(const ByteReader& table, std::uint64_t at, std::uint64_t fileSize) {
    ObjectEntry o;
    table.Text(at, MaxObjectNameLength, o.Name);
    o.VirtualSize = table.U32Or(at + 8);
    o.Rva = table.U32Or(at + 12);
    o.RawOffset = table.U32Or(at + 20);
    o.RawSize = CutToFile(o.RawOffset, table.U32Or(at + 16), fileSize);
    o.Flags = table.U32Or(at + 36);
    return o;
}

// The first executable object holds the code. A file without one is listed from its first
// object, so that its header and whatever that object holds can still be seen.
void FindCodeObjects(ImageTables& image) {
    int code = 0;
    for (int i = 0; i < image.ObjectCount; ++i)
        if (IsExecutableObject(image.ObjectTable[i])) {
            code = i;
            break;
        }
    const ObjectEntry& c = image.ObjectTable[code];
    image.CodeObjectIndex = static_cast<std::uint16_t>(code);
    image.CodeSize = c.RawSize;
    image.CodeObjectName = c.Name;
    image.CodeFileOffset = c.RawOffset;
    image.CodeRva = c.Rva;

    image.HasSecondCodeObject = code + 1 < image.ObjectCount && IsExecutableObject(image.ObjectTable[code + 1]);
    image.SecondCodeObjectName.clear();
    image.SecondCodeSize = image.SecondCodeRva = 0;
    if (image.HasSecondCodeObject) {
        const ObjectEntry& second = image.ObjectTable[code + 1];
        image.SecondCodeSize = second.RawSize;
        image.SecondCodeRva = second.Rva;
        image.SecondCodeObjectName = second.Name;
    }
    image.EntryPointFileOffset = image.CodeFileOffset + image.EntryPointRva - image.CodeRva;
}

} // namespace

bool IsExecutableObject(const ObjectEntry& o) { return (o.Flags & ExecutableFlag) != 0; }

ReadFailure ReadPeHeaders(InputData& in, ImageTables& image) {
    const ByteReader header = NewHeaderReader(in, image);
    image.Machine = header.U16Or(MachineField);
    image.IsPe32Plus = header.U16Or(OptionalHeaderStart) == Pe32PlusMagic;
    // Only x86-64 code of a 64-bit image can be listed.
    if (image.IsPe32Plus && image.Machine != MachineAmd64) return ReadFailure::Pe32Plus;
    ReadHeaderValues(image, header);
    const std::uint16_t sections = header.U16Or(NumberOfSectionsField);
    const std::uint64_t tableOffset =
        image.NewHeaderOffset + OptionalHeaderStart + header.U16Or(SizeOfOptionalHeaderField);

    const std::uint32_t got = ReadInput(in, tableOffset, SectionTableReadSize);
    const ByteReader table = BufferReader(in, got);
    image.ObjectCount =
        static_cast<std::uint16_t>(std::min<std::size_t>({sections, got / SectionHeaderSize, MaxObjects}));
    if (image.ObjectCount == 0)
        return sections == 0 && got != 0 ? ReadFailure::PeNoObjects : ReadFailure::PeObjectTableOutside;
    std::uint64_t rawTotal = 0;
    for (std::uint32_t i = 0; i < image.ObjectCount; ++i) {
        image.ObjectTable[i] = ReadSectionHeader(table, std::uint64_t{i} * SectionHeaderSize, in.InputFileSize);
        rawTotal += image.ObjectTable[i].RawSize;
    }
    FindCodeObjects(image);
    // Objects may overlap; the buffer sized from this never needs more than the file.
    image.RawImageSize = static_cast<std::uint32_t>(std::min<std::uint64_t>({rawTotal, in.InputFileSize, UINT32_MAX}));
    return ReadFailure::None;
}

int FindPeObjectBeforeLast(const ImageTables& image, std::initializer_list<std::string_view> names) {
    for (int i = 0; i + 1 < image.ObjectCount; ++i)
        for (std::string_view name : names)
            if (image.ObjectTable[i].Name == name) return i;
    return -1;
}

int FindPeObjectHolding(const ImageTables& image, std::uint32_t rva) {
    for (int i = 0; i < image.ObjectCount; ++i) {
        const ObjectEntry& o = image.ObjectTable[i];
        // Linkers leave VirtualSize 0 or below the raw size; either size counts.
        const std::uint64_t extent = std::max(o.VirtualSize, o.RawSize);
        // Comparing the distance from the start avoids adding start and size, which could overflow
        // 32 bits. An object at 0x3000 with sizes 0x500 and 0x600 holds 0x3580, as 0x580 is below
        // 0x600.
        if (rva >= o.Rva && rva - o.Rva < extent) return i;
    }
    return -1;
}

int FindPeImportObject(const ImageTables& image) {
    const int idata = FindPeObjectBeforeLast(image, {".idata"});
    // An ".idata" object wins even when the directory RVA points elsewhere. Without a directory
    // idata is still -1 here, so RVA 0 is not looked up.
    if (idata >= 0 || image.ImportDirectoryRva == 0) return idata;
    return FindPeObjectHolding(image, image.ImportDirectoryRva);
}

ReadFailure ReadPeImportsAndExports(InputData& in, ImageTables& image) {
    const int imports = FindPeImportObject(image);
    if (imports >= 0) {
        const ObjectEntry& o = image.ObjectTable[imports];
        image.HasImportSection = true;
        image.ImportSectionSize = o.RawSize;
        image.ImportSectionOffset = o.RawOffset;
        image.ImportSectionRva = o.Rva;
        if (!ReadPeImports(in, image)) return ReadFailure::PeImportsCannotBeRead;
    }
    image.HasExports = FindPeObjectBeforeLast(image, {".edata"}) >= 0;
    if (image.ExportDirectorySize != 0) {
        LocateExportRegion(image);
        if (const ReadFailure failure = ReadPeExports(in, image); failure != ReadFailure::None) return failure;
        image.HasExports = true;
    }
    return ReadFailure::None;
}

} // namespace zorbix
