#include "output/project_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "listing/code_address.h"
#include "listing/code_walk.h"
#include "listing/listing_reader.h"

namespace zorbix {

namespace {

// What a project keeps of Goto Code Location's next values: a 16-bit listing's offset and
// segment; a flat listing's are zeros, it starts again at the code start.
struct SavedLocation {
    std::uint32_t Offset = 0, Segment = 0;
};
SavedLocation SavedLocationOf(const CodeAddress& a) {
    if (a.Kind != ListingKind::Seg16) return {};
    return {static_cast<std::uint32_t>(a.Offset), a.Segment};
}

constexpr std::uint64_t ExtensionBytes = 4;
constexpr std::uint64_t ReservedAt = 50;
constexpr std::size_t ReservedBytes = 76;
constexpr std::uint64_t SegmentLinesAt = 126;
constexpr std::size_t NameBytes = 80;
constexpr std::uint32_t ExtraLines = 100;     // sizes are kept for LineCount + 100 lines
constexpr std::size_t MarkRecordBytes = 7;    // the list of marks ends with a record of zeros
constexpr std::uint32_t PoolTail = 60;        // bytes of the pool kept from its last text on
constexpr std::uint32_t SampledLineEnds = 64; // lines whose ends are checked in the listing
// Fields of the NE header that the file keeps.
constexpr std::size_t NeSegmentCountAt = 0x1C, NeAfterSegmentCountAt = 0x1E, NeAlignmentShiftAt = 0x32;
// A raw binary's record in the reserved bytes: this tag, then its start offset and 16-bit choice.
constexpr std::array<std::uint8_t, 4> RawRecordTag = {'R', 'A', 'W', 'B'};
// After it, the record of the pair the project was saved with: this tag, the program's format,
// size and head checksum, the listing's size and the checksum of its sampled lines.
constexpr std::array<std::uint8_t, 4> PairRecordTag = {'P', 'A', 'I', 'R'};
constexpr std::uint64_t PairRecordAt = ReservedAt + 12;
constexpr std::size_t PairRecordBytes = 32;
// The program's first bytes, which its checksum covers: its headers, read in one go.
constexpr std::size_t ProgramHeadBytes = 65536;

struct PairRecord {
    ProgramRecord Program;
    std::uint64_t ListingSize = 0;
    std::uint32_t ListingChecksum = 0;
};

// 32-bit FNV-1a: cheap, and any change of a byte changes it.
constexpr std::uint32_t ChecksumStart = 2166136261u;
std::uint32_t Checksum(std::uint32_t hash, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

struct Writer {
    std::vector<std::uint8_t>& Out;

    void U8(std::uint8_t v) { Out.push_back(v); }
    void U16(std::uint16_t v) {
        Out.push_back(static_cast<std::uint8_t>(v));
        Out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void U64(std::uint64_t v) {
        U32(static_cast<std::uint32_t>(v));
        U32(static_cast<std::uint32_t>(v >> 32));
    }
    void Zeros(std::size_t count) { Out.insert(Out.end(), count, 0); }
    // The text's first characters in a zero-filled field of width bytes.
    void Field(std::string_view text, std::size_t width) {
        text = text.substr(0, std::min(text.size(), width));
        Out.insert(Out.end(), text.begin(), text.end());
        Zeros(width - text.size());
    }
    // A name and its terminating zero in an 80-byte slot.
    void Name(std::string_view name) { Field(name.substr(0, std::min(name.size(), NameBytes - 1)), NameBytes); }
};

// Reads on from a position, every read checked against the end of the file.
struct Cursor {
    ByteReader Data;
    std::uint64_t At = 0;

    bool Take(bool ok, std::uint64_t width) {
        if (ok) At += width;
        return ok;
    }
    bool U8(std::uint8_t& v) { return Take(Data.U8(At, v), 1); }
    bool U16(std::uint16_t& v) { return Take(Data.U16(At, v), 2); }
    bool U32(std::uint32_t& v) { return Take(Data.U32(At, v), 4); }
    bool Bytes(std::uint64_t width, const std::uint8_t*& out) { return Take(Data.Bytes(At, width, out), width); }
    bool Skip(std::uint64_t width) { return Take(Data.Has(At, width), width); }
    bool Name(std::string& out) {
        return Data.Has(At, NameBytes) && Take(Data.Text(At, MaxNameLength, out), NameBytes);
    }
};

std::uint16_t NeHeaderU16(const ImageTables& image, std::size_t at) {
    return ByteReader{image.NeHeader.data(), image.NeHeader.size()}.U16Or(at);
}

void SetNeHeaderU16(ImageTables& image, std::size_t at, std::uint16_t v) {
    image.NeHeader[at] = static_cast<std::uint8_t>(v);
    image.NeHeader[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

bool IsRawBinary(const ImageTables& image) { return image.IsSingleObject && !image.IsLE; }

void WriteReserved(Writer& w, const ImageTables& image, const std::optional<PairRecord>& pair) {
    const std::size_t start = w.Out.size();
    if (IsRawBinary(image)) {
        for (std::uint8_t b : RawRecordTag)
            w.U8(b);
        w.U32(image.CodeFileOffset);
        w.U32(image.Is16BitBinary);
    }
    w.Zeros(start + (PairRecordAt - ReservedAt) - w.Out.size());
    if (pair) {
        for (std::uint8_t b : PairRecordTag)
            w.U8(b);
        w.U32(static_cast<std::uint32_t>(pair->Program.Format));
        w.U64(pair->Program.Size);
        w.U32(pair->Program.HeadChecksum);
        w.U64(pair->ListingSize);
        w.U32(pair->ListingChecksum);
    }
    w.Zeros(start + ReservedBytes - w.Out.size());
}

bool HasTag(ByteReader project, std::uint64_t at, const std::array<std::uint8_t, 4>& expected) {
    const std::uint8_t* tag = nullptr;
    return project.Bytes(at, expected.size(), tag) && std::equal(expected.begin(), expected.end(), tag);
}

bool HasRawRecord(ByteReader project) { return HasTag(project, ReservedAt, RawRecordTag); }

std::optional<PairRecord> ReadPairRecord(ByteReader project) {
    if (!HasTag(project, PairRecordAt, PairRecordTag) || !project.Has(PairRecordAt, PairRecordBytes))
        return std::nullopt;
    const std::uint64_t at = PairRecordAt + PairRecordTag.size();
    const std::uint32_t format = project.U32Or(at);
    if (format > static_cast<std::uint32_t>(FileFormat::Le)) return std::nullopt;
    PairRecord pair;
    pair.Program = {static_cast<FileFormat>(format), project.U64Or(at + 4), project.U32Or(at + 12)};
    pair.ListingSize = project.U64Or(at + 16);
    pair.ListingChecksum = project.U32Or(at + 24);
    return pair;
}

void WriteImports(Writer& w, const ImageTables& image) {
    const std::uint32_t modules = std::min<std::uint32_t>(image.ImportModuleCount, MaxImportModules);
    for (std::uint32_t m = 0; m < modules; ++m) {
        const ImportModule& module = image.ImportTable[m];
        const auto count = static_cast<std::uint16_t>(
            std::min<std::size_t>({module.FunctionCount, module.Functions.size(), MaxModuleFunctions}));
        w.Name(module.Name);
        w.U16(count);
        for (std::uint16_t i = 0; i < count; ++i) {
            const ImportedFunction& f = module.Functions[i];
            w.U32(f.SlotAddress);
            w.U16(f.Hint);
            w.Name(f.Name);
            w.U32(f.BoundValue);
        }
    }
}

// Sizes of lines 0 to LineCount + 99 and the mark records. The arrays end at LinesStored, which
// can be two lines short of that when the walk stopped at the line limit: zeros stand for the rest.
void WriteLines(Writer& w, const ListingStore& st) {
    const std::uint64_t sized = std::uint64_t{st.LineCount} + ExtraLines;
    const std::uint32_t stored = static_cast<std::uint32_t>(std::min<std::uint64_t>(st.LinesStored, sized));
    w.Out.insert(w.Out.end(), st.LineSizes.begin(), st.LineSizes.begin() + stored);
    w.Zeros(static_cast<std::size_t>(sized - stored));
    // Line 0 has no record: a record of line 0 ends the list. The records are counted first and
    // stored in place, as there can be a good part of a million of them.
    std::size_t records = 0;
    for (std::uint32_t n = 1; n < stored; ++n)
        records += st.LineColours[n] != 0;
    std::size_t at = w.Out.size();
    w.Out.resize(at + MarkRecordBytes * (records + 1)); // the zeros of the end record included
    std::uint8_t* out = w.Out.data();
    for (std::uint32_t n = 1; n < stored; ++n) {
        const std::uint16_t colour = st.LineColours[n];
        if (colour == 0) continue;
        const std::uint8_t record[MarkRecordBytes] = {static_cast<std::uint8_t>(n),
                                                      static_cast<std::uint8_t>(n >> 8),
                                                      static_cast<std::uint8_t>(n >> 16),
                                                      static_cast<std::uint8_t>(n >> 24),
                                                      static_cast<std::uint8_t>(st.LineIndex[n] >> 24),
                                                      static_cast<std::uint8_t>(colour),
                                                      static_cast<std::uint8_t>(colour >> 8)};
        std::memcpy(out + at, record, MarkRecordBytes);
        at += MarkRecordBytes;
    }
}

void WriteStrings(Writer& w, const StringRefTable& t) {
    const std::uint32_t count =
        std::min<std::uint32_t>(t.StringRefCount, static_cast<std::uint32_t>(t.StringOffsets.size()));
    if (count == 0) return;
    for (std::uint32_t i = 0; i < count; ++i)
        w.U32(t.StringOffsets[i]);
    const std::uint64_t length = std::uint64_t{t.StringOffsets[count - 1]} + PoolTail;
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(length, t.StringPool.size()));
    w.Out.insert(w.Out.end(), t.StringPool.begin(), t.StringPool.begin() + kept);
    w.Zeros(static_cast<std::size_t>(length - kept));
}

ProjectFault ReadImports(Cursor& c, ImageTables& image) {
    // The analysis has found the same modules in the same program.
    const std::uint32_t modules = std::min<std::uint32_t>(image.ImportModuleCount, MaxImportModules);
    for (std::uint32_t m = 0; m < modules; ++m) {
        ImportModule& module = image.ImportTable[m];
        std::uint16_t count = 0;
        if (!c.Name(module.Name) || !c.U16(count)) return ProjectFault::CutShort;
        if (count > MaxModuleFunctions) return ProjectFault::TooManyFunctions;
        module.Functions.assign(count, ImportedFunction{});
        for (ImportedFunction& f : module.Functions)
            if (!c.U32(f.SlotAddress) || !c.U16(f.Hint) || !c.Name(f.Name) || !c.U32(f.BoundValue))
                return ProjectFault::CutShort;
        module.FunctionCount = count;
    }
    return ProjectFault::None;
}

ProjectFault ReadSegmentTable(Cursor& c, ImageTables& image) {
    std::uint16_t segments = 0, after = 0;
    std::uint32_t is16 = 0;
    if (!c.U16(segments) || !c.U16(after) || !c.U32(is16)) return ProjectFault::CutShort;
    if (segments > MaxObjects) return ProjectFault::TooManySegments;
    // One entry more than there are segments; past a full table it holds nothing.
    for (std::uint32_t i = 0; i <= segments; ++i) {
        NeSegmentRecord r;
        if (!c.U16(r.Length) || !c.U16(r.Flags) || !c.U16(r.SectorOffset) || !c.U16(r.Length))
            return ProjectFault::CutShort;
        if (i < MaxObjects) {
            r.MinimumAllocation = image.SegmentTable[i].MinimumAllocation;
            image.SegmentTable[i] = r;
        }
    }
    SetNeHeaderU16(image, NeSegmentCountAt, segments);
    SetNeHeaderU16(image, NeAfterSegmentCountAt, after);
    image.Is16BitBinary = is16 != 0;
    return ProjectFault::None;
}

// Rebuilds the offsets from the sizes: the listing file is the byte copy of the working file,
// each line ended by CR LF, so the sizes must add up to its size. The lines it holds may end
// before LineCount + 100 (the 32-bit trailer keeps 98 lines past LineCount); the sizes past
// them are zeros.
ProjectFault ReadLines(Cursor& c, ListingStore& st, std::uint32_t lineCount) {
    const std::uint64_t sized = std::uint64_t{lineCount} + ExtraLines;
    const std::uint8_t* sizes = nullptr;
    if (!c.Bytes(sized, sizes)) return ProjectFault::CutShort;
    const std::uint64_t fileSize = st.WorkingFile.Size();
    if (fileSize > st.TextLimit) return ProjectFault::ListingDoesNotMatch;
    std::uint64_t offset = 0, stored = sized;
    for (std::uint64_t n = 0; n < sized; ++n) {
        if (stored == sized && n >= lineCount && offset == fileSize) stored = n;
        if (n >= stored) {
            if (sizes[n] != 0) return ProjectFault::ListingDoesNotMatch;
            continue;
        }
        if (n >= st.MaxLines) return ProjectFault::TooManyLines;
        SetLineOffset(st, static_cast<std::uint32_t>(n), offset, 0);
        st.LineSizes[n] = sizes[n];
        offset += sizes[n] + 2u;
        if (offset > fileSize) return ProjectFault::ListingDoesNotMatch;
    }
    if (stored == sized && offset != fileSize) return ProjectFault::ListingDoesNotMatch;
    st.LinesStored = static_cast<std::uint32_t>(stored);
    return ProjectFault::None;
}

ProjectFault ReadMarks(Cursor& c, ListingStore& st) {
    for (;;) {
        std::uint32_t n = 0;
        std::uint8_t top = 0;
        std::uint16_t colour = 0;
        if (!c.U32(n) || !c.U8(top) || !c.U16(colour)) return ProjectFault::CutShort;
        if (n == 0) return ProjectFault::None;
        if (n >= st.LinesStored) return ProjectFault::MarkOutsideListing;
        // Only the marks: the lower half of the byte is the offset's, rebuilt from the sizes.
        const std::uint32_t marks = static_cast<std::uint32_t>(top & 0xF0) << 24;
        st.LineIndex[n] |= NormalLineKind(marks) | (marks & FoundMark);
        st.LineColours[n] = colour;
    }
}

ProjectFault ReadStrings(Cursor& c, StringRefTable& t, std::uint32_t count) {
    if (count == 0) return ProjectFault::None;
    for (std::uint32_t i = 0; i < count; ++i)
        if (!c.U32(t.StringOffsets[i])) return ProjectFault::CutShort;
    const std::uint64_t length = std::uint64_t{t.StringOffsets[count - 1]} + PoolTail;
    if (length > t.StringPool.size()) return ProjectFault::StringDataTooLarge;
    const std::uint8_t* pool = nullptr;
    if (!c.Bytes(length, pool)) return ProjectFault::CutShort;
    std::copy(pool, pool + length, t.StringPool.begin());
    // Every text ends within the pool when one zero byte lies at or after its start.
    std::uint64_t lastZero = length;
    while (lastZero > 0 && pool[lastZero - 1] != 0)
        --lastZero;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (t.StringOffsets[i] >= length) return ProjectFault::StringOutsideData;
        if (t.StringOffsets[i] >= lastZero) return ProjectFault::StringWithoutEnd;
    }
    const std::uint32_t last = t.StringOffsets[count - 1];
    t.StringRefCount = count;
    t.StringPoolUsed = last + static_cast<std::uint32_t>(std::strlen(t.StringPool.data() + last)) + 1;
    return ProjectFault::None;
}

// A listing edited since the save has its line ends elsewhere. Lines spread over the listing,
// its first and last among them, must each end in CR LF and hold none: a shift of one byte
// misses the end, a longer one brings another line's end inside. Gives the checksum of those
// lines, line ends included, or nothing when one of them is not in place.
std::optional<std::uint32_t> SampledLinesChecksum(ListingStore& st) {
    std::uint32_t checksum = ChecksumStart;
    if (st.LinesStored == 0) return checksum;
    std::array<char, MaxLineLength + 2> line;
    for (std::uint64_t k = 0; k <= SampledLineEnds; ++k) {
        const auto n = static_cast<std::uint32_t>((st.LinesStored - 1u) * k / SampledLineEnds);
        const std::size_t length = st.LineSizes[n];
        if (ReadWorkingFile(st, LineOffset(st, n), line.data(), length + 2) != length + 2) return std::nullopt;
        if (line[length] != '\r' || line[length + 1] != '\n') return std::nullopt;
        if (std::string_view(line.data(), length).find("\r\n") != std::string_view::npos) return std::nullopt;
        checksum = Checksum(checksum, reinterpret_cast<const std::uint8_t*>(line.data()), length + 2);
    }
    return checksum;
}

// The pair a project of s is saved with, when the program is open and the listing reads back.
std::optional<PairRecord> PairOf(DisassemblyState& s) {
    if (!s.Input.InputFile) return std::nullopt;
    FlushWorkingFile(s.Listing);
    const std::optional<std::uint32_t> lines = SampledLinesChecksum(s.Listing);
    if (!lines) return std::nullopt;
    return PairRecord{ProgramRecordOf(s.Input), s.Listing.WorkingFile.Size(), *lines};
}

struct FaultText {
    ProjectFault Fault;
    const char* Text;
};

// The texts name the capacities.
static_assert(MaxStringRefs == 1000000 && StringPoolSize == 50000000);

constexpr FaultText FaultTexts[] = {
    {ProjectFault::CutShort, "Project File %s Is Damaged: It Ends Before Its Last Table"},
    {ProjectFault::ExtraBytes, "Project File %s Is Damaged: More Bytes Follow Its Last Table"},
    {ProjectFault::TooManyLines, "Project File %s Is Damaged: It Holds More Listing Lines Than Can Be Loaded"},
    {ProjectFault::LineOutsideListing, "Project File %s Is Damaged: It Names a Line Outside the Listing"},
    {ProjectFault::MarkOutsideListing, "Project File %s Is Damaged: It Marks a Line Outside the Listing"},
    {ProjectFault::TooManyStringRefs, "Project File %s Is Damaged: It Holds More Than 1000000 String Data References"},
    {ProjectFault::StringDataTooLarge, "Project File %s Is Damaged: Its String Data Is Larger Than 50000000 Bytes"},
    {ProjectFault::StringOutsideData,
     "Project File %s Is Damaged: A String Data Reference Lies Outside Its String Data"},
    {ProjectFault::StringWithoutEnd, "Project File %s Is Damaged: A String Data Reference Has No End"},
    {ProjectFault::TooManyFunctions, "Project File %s Is Damaged: A Module Imports More Than 1500 Functions"},
    {ProjectFault::TooManySegments, "Project File %s Is Damaged: It Holds More Than 300 Segments or Objects"},
    {ProjectFault::ListingDoesNotMatch,
     "Project File %s Does Not Match Its Listing File: the Listing Was Changed Since It Was Saved"},
    {ProjectFault::ListingReplaced,
     "Project File %s Was Not Saved With the Listing File Beside It: One of the Two Was Replaced or Changed Since"},
};

// "a PE File", "an NE File", ...
const char* FormatText(FileFormat format) {
    switch (format) {
    case FileFormat::Pe:
        return "a PE File";
    case FileFormat::Ne:
        return "an NE File";
    case FileFormat::Le:
        return "an LE File";
    default:
        return "a Raw Binary File";
    }
}

} // namespace

std::vector<std::uint8_t> BuildProjectFile(DisassemblyState& s) {
    const std::optional<PairRecord> pair = PairOf(s);
    const ListingStore& st = s.Listing;
    const ImageTables& image = s.Image;
    std::vector<std::uint8_t> out;
    out.reserve(4096 + std::size_t{st.LineCount} * 2);
    Writer w{out};
    w.Field(s.Input.InputExtension, ExtensionBytes);
    const SavedLocation location = SavedLocationOf(s.Navigation.GotoLocation);
    for (std::uint32_t v : {st.LineCount, st.CodeListingLine, st.EntryPointLine, st.WalkEndAddress,
                            std::uint32_t{st.EntryPointLineKnown}, s.Strings.StringRefCount, location.Offset,
                            location.Segment, image.NeLastCodeSegment, s.Walk.CodeStartAddress})
        w.U32(v);
    w.U16(NeHeaderU16(image, NeAlignmentShiftAt));
    w.U16(image.ObjectCount);
    w.U16(static_cast<std::uint16_t>(image.RawImageSize));
    WriteReserved(w, image, pair);
    for (std::size_t n = 1; n <= MaxObjects; ++n) {
        w.U32(s.Walk.SegmentFirstLine[n]);
        w.U32(s.Walk.SegmentLastLine[n]);
    }
    WriteImports(w, image);
    // The extra entry past a full table is zeros.
    const auto segments =
        static_cast<std::uint16_t>(std::min<std::size_t>(NeHeaderU16(image, NeSegmentCountAt), MaxObjects));
    w.U16(segments);
    w.U16(NeHeaderU16(image, NeAfterSegmentCountAt));
    w.U32(image.Is16BitBinary);
    for (std::size_t i = 0; i <= segments; ++i) {
        const NeSegmentRecord r = i < MaxObjects ? image.SegmentTable[i] : NeSegmentRecord{};
        w.U16(r.Length);
        w.U16(r.Flags);
        w.U16(r.SectorOffset);
        w.U16(r.Length);
    }
    WriteLines(w, st);
    WriteStrings(w, s.Strings);
    return out;
}

std::uint64_t LargestProjectFile(std::uint64_t listingBytes) {
    // Every table at its capacity, and per line (two bytes of the listing at least) a size and
    // a mark record.
    constexpr std::uint64_t ModuleBytes = NameBytes + 2 + MaxModuleFunctions * (NameBytes + 10);
    constexpr std::uint64_t Fixed = SegmentLinesAt + 8 * MaxObjects + MaxImportModules * ModuleBytes + 8 +
                                    8 * (MaxObjects + 1) + MarkRecordBytes + 4 * MaxStringRefs + StringPoolSize;
    return Fixed + (listingBytes / 2 + ExtraLines) * (1 + MarkRecordBytes);
}

std::optional<std::string> ProjectInputExtension(ByteReader project) {
    if (!project.Has(0, SegmentLinesAt)) return std::nullopt;
    std::string extension;
    project.Text(0, ExtensionBytes, extension);
    return extension;
}

ProgramRecord ProgramRecordOf(const InputData& in) {
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(in.InputFileSize, ProgramHeadBytes)));
    head.resize(ReadInputInto(in, 0, head));
    return {FormatOf(in).value_or(FileFormat::Raw), in.InputFileSize,
            Checksum(ChecksumStart, head.data(), head.size())};
}

std::optional<ProgramRecord> ProjectProgramRecord(ByteReader project) {
    const std::optional<PairRecord> pair = ReadPairRecord(project);
    if (!pair) return std::nullopt;
    return pair->Program;
}

std::uint32_t ProjectRawStartOffset(ByteReader project) {
    return HasRawRecord(project) ? project.U32Or(ReservedAt + RawRecordTag.size()) : 0;
}

ProjectFault ReadProjectFile(DisassemblyState& s, ByteReader project) {
    ListingStore& st = s.Listing;
    Cursor c{project, ExtensionBytes};
    std::uint32_t head[10] = {};
    for (std::uint32_t& v : head)
        if (!c.U32(v)) return ProjectFault::CutShort;
    const auto [lineCount, codeListingLine, entryLine, walkEnd, entryKnown, stringRefs, locationOffset, locationSegment,
                lastCodeSegment, codeStart] = head;
    std::uint16_t alignmentShift = 0, objects = 0, rawSizeLow = 0;
    if (!c.U16(alignmentShift) || !c.U16(objects) || !c.U16(rawSizeLow) || !c.Skip(ReservedBytes))
        return ProjectFault::CutShort;
    if (lineCount > st.MaxLines) return ProjectFault::TooManyLines;
    if (stringRefs > MaxStringRefs) return ProjectFault::TooManyStringRefs;
    if (objects > MaxObjects || lastCodeSegment > MaxObjects) return ProjectFault::TooManySegments;
    if (codeListingLine >= lineCount || (entryKnown != 0 && entryLine >= lineCount))
        return ProjectFault::LineOutsideListing;
    for (std::size_t n = 1; n <= MaxObjects; ++n) {
        if (!c.U32(s.Walk.SegmentFirstLine[n]) || !c.U32(s.Walk.SegmentLastLine[n])) return ProjectFault::CutShort;
        if (s.Walk.SegmentFirstLine[n] > lineCount || s.Walk.SegmentLastLine[n] > lineCount)
            return ProjectFault::LineOutsideListing;
    }
    // A project saved with its pair's record knows its listing: another one is refused as such,
    // before its lines are taken for damage.
    const std::optional<PairRecord> pair = ReadPairRecord(project);
    if (pair && pair->ListingSize != st.WorkingFile.Size()) return ProjectFault::ListingReplaced;
    if (ProjectFault f = ReadImports(c, s.Image); f != ProjectFault::None) return f;
    if (ProjectFault f = ReadSegmentTable(c, s.Image); f != ProjectFault::None) return f;
    if (ProjectFault f = ReadLines(c, st, lineCount); f != ProjectFault::None) return f;
    if (ProjectFault f = ReadMarks(c, st); f != ProjectFault::None) return f;
    if (ProjectFault f = ReadStrings(c, s.Strings, stringRefs); f != ProjectFault::None) return f;
    if (c.At != project.Size) return ProjectFault::ExtraBytes;
    const std::optional<std::uint32_t> lines = SampledLinesChecksum(st);
    if (pair && lines != pair->ListingChecksum) return ProjectFault::ListingReplaced;
    if (!lines) return ProjectFault::ListingDoesNotMatch;

    st.LineCount = lineCount;
    st.CodeListingLine = codeListingLine;
    st.EntryPointLine = entryLine;
    st.EntryPointLineKnown = entryKnown != 0;
    st.WalkEndAddress = walkEnd;
    s.Walk.CodeStartAddress = codeStart;
    ImageTables& image = s.Image;
    image.NeLastCodeSegment = lastCodeSegment;
    image.ObjectCount = objects;
    image.RawImageSize = (image.RawImageSize & 0xFFFF0000u) | rawSizeLow;
    SetNeHeaderU16(image, NeAlignmentShiftAt, alignmentShift);
    if (HasRawRecord(project)) image.Is16BitBinary = project.U32Or(ReservedAt + RawRecordTag.size() + 4) != 0;
    WalkRecords records{s.Input, s.Image, s.Decode, s.Listing, s.Walk, s.Strings};
    RestoreWalkFields(records);
    // The dialog's next values as saved (as typed, so not cut to 16 bits); flat listings start
    // again at the code start.
    s.Navigation.GotoLocation = s.Listing.Kind == ListingKind::Seg16
                                    ? CodeAddress{ListingKind::Seg16, locationSegment, locationOffset}
                                    : FlatCodeAddress(s.Image, codeStart);
    return ProjectFault::None;
}

std::string ProgramMismatchText(const ProgramRecord& saved, const ProgramRecord& now, const std::string& projectPath,
                                const std::string& sourcePath) {
    std::string text = "Project File " + projectPath;
    if (saved.Format != now.Format)
        return text + " Was Saved From " + FormatText(saved.Format) + ", but Its Source File " + sourcePath + " Is " +
               FormatText(now.Format) + " Now";
    return text + " Was Saved From Another Program: Its Source File " + sourcePath + " Was Replaced or Changed Since";
}

std::string ProjectFaultText(ProjectFault fault, const std::string& projectPath) {
    for (const FaultText& f : FaultTexts) {
        if (f.Fault != fault) continue;
        std::vector<char> text(std::strlen(f.Text) + projectPath.size() + 1);
        std::snprintf(text.data(), text.size(), f.Text, projectPath.c_str());
        return text.data();
    }
    return {};
}

} // namespace zorbix
