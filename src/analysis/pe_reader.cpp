#include "analysis/pe_reader.h"

#include <algorithm>

#include "analysis/input_file.h"
#include "app/byte_reader.h"

namespace zorbix {

namespace {

// Offsets from the start of the new header ("PE" signature).
constexpr std::uint64_t NumberOfSectionsField = 0x06;
constexpr std::uint64_t SizeOfOptionalHeaderField = 0x14;
constexpr std::uint64_t OptionalHeaderStart = 0x18;
constexpr std::uint64_t NumberOfRvaAndSizesField = 0x74;
constexpr std::uint64_t DataDirectoryStart = 0x78;

constexpr std::uint16_t Pe32PlusMagic = 0x20B;
constexpr std::uint32_t ExportDirectoryIndex = 0;
constexpr std::uint32_t ImportDirectoryIndex = 1;

constexpr std::uint32_t SectionTableReadSize = 8192;
constexpr std::uint32_t SectionHeaderSize = 40;
constexpr std::uint32_t ExecutableFlag = 0x20000000;

// The bytes of the new header that the detection read left in FileBuffer.
ByteReader NewHeaderReader(const DisassemblyState& s) {
    std::uint64_t available =
        s.InputFileSize > s.NewHeaderOffset ? s.InputFileSize - s.NewHeaderOffset : 0;
    return BufferReader(
        s, static_cast<std::uint32_t>(std::min<std::uint64_t>(available, s.FileBufferSize)));
}

// A data directory entry counts only when the header says it has that many entries; past
// them lie other bytes, often the section table.
std::uint32_t DirectoryField(const ByteReader& h, std::uint32_t index, std::uint32_t field) {
    if (index >= h.U32Or(NumberOfRvaAndSizesField)) return 0;
    return h.U32Or(DataDirectoryStart + 8 * index + field);
}

void ReadHeaderValues(DisassemblyState& s, const ByteReader& h) {
    s.SizeOfInitializedData = h.U32Or(0x20);
    s.EntryPointRva = h.U32Or(0x28);
    s.BaseOfCode = h.U32Or(0x2C);
    s.BaseOfData = h.U32Or(0x30);
    s.ImageBase = h.U32Or(0x34);
    s.SizeOfImage = h.U32Or(0x50);
    s.ExportDirectoryRva = DirectoryField(h, ExportDirectoryIndex, 0);
    s.ExportDirectorySize = DirectoryField(h, ExportDirectoryIndex, 4);
    s.ImportDirectoryRva = DirectoryField(h, ImportDirectoryIndex, 0);
    s.EntryPointAddress = s.ImageBase + s.EntryPointRva;
}

// What the file holds of size bytes at offset.
std::uint32_t CutToFile(std::uint32_t offset, std::uint32_t size, std::uint64_t fileSize) {
    if (offset >= fileSize) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, fileSize - offset));
}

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

bool IsExecutable(const ObjectEntry& o) {
    return (o.Flags & ExecutableFlag) != 0;
}

// The first executable object holds the code. A file without one is listed from its first
// object, so that its header and whatever that object holds can still be seen.
void FindCodeObjects(DisassemblyState& s) {
    int code = 0;
    for (int i = 0; i < s.ObjectCount; ++i)
        if (IsExecutable(s.ObjectTable[i])) {
            code = i;
            break;
        }
    const ObjectEntry& c = s.ObjectTable[code];
    s.CodeSize = c.RawSize;
    s.CodeObjectName = c.Name;
    s.CodeFileOffset = c.RawOffset;
    s.CodeRva = c.Rva;

    s.HasSecondCodeObject = code + 1 < s.ObjectCount && IsExecutable(s.ObjectTable[code + 1]);
    s.SecondCodeObjectName.clear();
    s.SecondCodeSize = s.SecondCodeRva = 0;
    if (s.HasSecondCodeObject) {
        const ObjectEntry& second = s.ObjectTable[code + 1];
        s.SecondCodeSize = second.RawSize;
        s.SecondCodeRva = second.Rva;
        s.SecondCodeObjectName = second.Name;
    }
    s.EntryPointFileOffset = s.CodeFileOffset + s.EntryPointRva - s.CodeRva;
}

} // namespace

bool ReadPeHeaders(DisassemblyState& s, Host& host) {
    const ByteReader header = NewHeaderReader(s);
    if (header.U16Or(OptionalHeaderStart) == Pe32PlusMagic) {
        ShowMessage(host, "Orlenix Message",
                    "This File Is a 64 Bit PE32+ File, Which Cannot Be Disassembled");
        return false;
    }
    ReadHeaderValues(s, header);
    const std::uint16_t sections = header.U16Or(NumberOfSectionsField);
    const std::uint64_t tableOffset =
        s.NewHeaderOffset + OptionalHeaderStart + header.U16Or(SizeOfOptionalHeaderField);

    const std::uint32_t got = ReadInput(s, tableOffset, SectionTableReadSize);
    const ByteReader table = BufferReader(s, got);
    s.ObjectCount = static_cast<std::uint16_t>(
        std::min<std::size_t>({sections, got / SectionHeaderSize, MaxObjects}));
    if (s.ObjectCount == 0) {
        if (sections == 0 && got != 0)
            ShowMessage(host, "Orlenix Message",
                        "This PE File Has No Objects, Which Cannot Be Disassembled");
        return false;
    }
    std::uint64_t rawTotal = 0;
    for (std::uint32_t i = 0; i < s.ObjectCount; ++i) {
        s.ObjectTable[i] =
            ReadSectionHeader(table, std::uint64_t{i} * SectionHeaderSize, s.InputFileSize);
        rawTotal += s.ObjectTable[i].RawSize;
    }
    FindCodeObjects(s);
    // Objects may overlap; the buffer sized from this never needs more than the file.
    s.RawImageSize = static_cast<std::uint32_t>(
        std::min<std::uint64_t>({rawTotal, s.InputFileSize, UINT32_MAX}));
    return true;
}

int FindPeObjectBeforeLast(const DisassemblyState& s,
                           std::initializer_list<std::string_view> names) {
    for (int i = 0; i + 1 < s.ObjectCount; ++i)
        for (std::string_view name : names)
            if (s.ObjectTable[i].Name == name) return i;
    return -1;
}

int FindPeImportObject(const DisassemblyState& s) {
    const int idata = FindPeObjectBeforeLast(s, {".idata"});
    if (idata >= 0 || s.ImportDirectoryRva == 0) return idata;
    for (int i = 0; i < s.ObjectCount; ++i) {
        const ObjectEntry& o = s.ObjectTable[i];
        // Linkers leave VirtualSize 0 or below the raw size; either size counts.
        const std::uint64_t extent = std::max(o.VirtualSize, o.RawSize);
        if (s.ImportDirectoryRva >= o.Rva && s.ImportDirectoryRva - o.Rva < extent) return i;
    }
    return -1;
}

} // namespace zorbix
