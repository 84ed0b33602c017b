// The flat code walks, of 32-bit code (PE, LE, raw) and of 64-bit code (PE32+): every byte of
// the code objects decoded in order, one line per instruction, with its annotation lines around
// it. One walk, parameterised by the listing's kind; the 32-bit one keeps its code and speed.
// Code of some megabytes is walked in chunks on several threads (chunk_scheduler.h).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/le_reader.h"
#include "decoder/code_bytes.h"
#include "decoder/decoder.h"
#include "decoder/text.h"
#include "listing/chunk_scheduler.h"
#include "listing/code_refs.h"
#include "listing/code_walk.h"
#include "listing/data_texts.h"
#include "listing/flat_line_state.h"
#include "listing/import_refs.h"
#include "listing/listing_store.h"
#include "listing/string_candidates.h"
#include "listing/string_refs.h"
#include "listing/walk_chunks.h"
#include "listing/walk_common.h"
#include "listing/walk_plan.h"

namespace zorbix {

namespace {

// What every walk of one listing shares, made before its first line and only read after: the
// walks of chunks on other threads read it while the listing's own walk goes on.
struct FlatWalkSetup {
    ImportSlotIndex Imports;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ExportsByAddress; // (address, slot)
    DataTexts Texts;
    std::uint32_t BytesRead = 0;
    std::uint32_t CodeBase = 0;          // listing address of the first code byte
    std::uint32_t FirstObjectEnd = 0;    // listing address just past the first code object
    std::uint32_t SecondObjectShift = 0; // how far the second object's addresses lie beyond the first one's end
    // The additions asked for: the first pass's transfers (empty without cross-references) and
    // the function names (none without).
    bool Additions = false;
    CodeRefTable Refs;
    const FunctionNames* Names = nullptr;
};

// 64-bit code: the function starts from the next one on, and that one's address (none:
// UINT32_MAX), against which every line is held in one comparison.
struct FunctionCursor {
    std::vector<std::uint32_t>::const_iterator Next, End;
    std::uint32_t NextStart = UINT32_MAX;
};

// What a walk works on, fixed for its life: its records (a chunk's walk has records of its
// own) and the listing's setup.
struct FlatWalkRecords {
    WalkRecords& s;
    DecodeContext& c;
    const FlatWalkSetup& Setup;
    WalkChunk* const Chunk; // a chunk's walk: where the join finds its entry point lines and banner
};

// Kept from line to line without changing what a line writes, so not in FlatLineState: the
// cursor may lag behind (every use moves it past the starts behind first), and only LE walks,
// which are never cut into chunks, read the last instruction line.
struct FlatLineCaches {
    FunctionCursor Functions;
    TextRunCache TextRuns;
    std::uint32_t LastInstructionLine = UINT32_MAX;
    std::size_t NextRef = 0; // in Setup.Refs.ByTarget: the first whose target lies at or after the line
    FunctionNameCursor Names;
};

struct FlatWalk : FlatWalkRecords {
    FlatLineState State; // what one line leaves for the next
    FlatLineCaches Caches;
};
// A walk keeps nothing else: a field added here fails this check, and belongs in FlatLineState
// (where the chunk join compares it) when a later line may depend on it.
static_assert(sizeof(FlatWalk) == sizeof(FlatWalkRecords) + sizeof(FlatLineState) + sizeof(FlatLineCaches),
              "state a walk keeps from line to line goes into FlatLineState or FlatLineCaches");

template <ListingKind Kind>
const HandlerSet& Handlers() {
    return Kind == ListingKind::Flat64 ? DecodeSet64 : DecodeSet32;
}

template <ListingKind Kind>
FlatWalk MakeWalk(WalkRecords& s, const FlatWalkSetup& setup, WalkChunk* chunk) {
    static const FunctionNames NoNames;
    return {{s, WalkDecodeContext(s, Kind == ListingKind::Flat64 ? CodeKind::Code64 : CodeKind::Code32), setup, chunk},
            {},
            {.Names = FunctionNameCursor(setup.Names ? *setup.Names : NoNames)}};
}

// How far the second code object's addresses lie beyond the first one's end.
std::uint32_t SecondObjectShiftOf(const ImageTables& image) {
    return image.SecondCodeRva - image.CodeSize - image.CodeRva;
}

// ret, ret n, retf, retf n and iret: blank lines follow, and zero bytes after them are filler.
bool EndsRoutine(std::uint8_t opcode) {
    switch (opcode) {
    case 0xC2:
    case 0xC3:
    case 0xCA:
    case 0xCB:
    case 0xCF:
        return true;
    default:
        return false;
    }
}

// The 00 byte: filler between functions, or an instruction. Returns the last index.
template <ListingKind Kind>
std::uint32_t ZeroByte(FlatWalk& w, std::uint32_t index) {
    WalkRecords& s = w.s;
    bool& zeroRun = w.State.ZeroRun;
    const std::uint8_t b1 = CodeByte(w.c, index + 1), b2 = CodeByte(w.c, index + 2), b3 = CodeByte(w.c, index + 3);
    if (s.Decode.Decoder.CurrentAddress + 1 == s.Image.EntryPointAddress ||
        (zeroRun && (b1 != 0 || index + 1 >= s.Walk.WalkLength)))
        return ZeroFillerLine(s.Walk, w.c, index, 1);
    if (zeroRun && b2 != 0) return ZeroFillerLine(s.Walk, w.c, index, 2);
    if (b1 != 0 || b2 != 0) zeroRun = false;
    if (b1 == 0x55 && b2 == 0x8B && b3 == 0xEC) return ZeroFillerLine(s.Walk, w.c, index, 1);
    if ((b1 == 0 && b2 == 0) || zeroRun) {
        zeroRun = true;
        return ZeroRunLine(s.Walk, w.c, index);
    }
    return Handlers<Kind>()[0](w.c, 0, index);
}

// LE objects: a banner at each object's start, and an instruction that ran across an object
// start withdrawn in favour of data byte lines. True when the current instruction is dropped
// and the walk resumes at index + 1.
bool LeObjectStarts(FlatWalk& w, std::uint32_t previousAddress, std::uint32_t& index) {
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    const std::uint32_t objects = std::min<std::uint32_t>(s.Image.LeObjectCount, MaxLeObjects);
    for (std::uint32_t i = 0; i < objects; ++i) {
        const std::uint32_t start = s.Image.LeObjectDataOffset[i];
        if (d.CurrentAddress > start && !s.Walk.LeObjectBannerDone[i]) {
            // The previous instruction's line and the blank lines after it leave the listing
            // and the working file alike.
            std::uint32_t& last = w.Caches.LastInstructionLine;
            TruncateListing(s.Listing, last != UINT32_MAX ? last : s.Listing.LineCount - 1);
            last = UINT32_MAX;
            d.CurrentAddress = previousAddress;
            // Addresses are buffer indices plus the listing address of the first code byte.
            const std::uint32_t base = w.Setup.CodeBase + w.State.SecondObjectShift;
            for (std::uint32_t a = previousAddress; a < start; ++a)
                WriteDataByteLine(s.Listing, a, CodeByte(w.c, a - base));
            index = start - base - 1;
            WriteBlankLine(s.Listing);
            return true;
        }
        if (d.CurrentAddress == start) {
            s.Walk.LeObjectBannerDone[i] = true;
            WriteBlankLine(s.Listing);
            WriteLineF(s.Listing, "************************ Start of Code in Object%02lu: %s **************",
                       static_cast<unsigned long>(i + 1), LeObjectName(s.Image, i).c_str());
            WriteBlankLine(s.Listing);
        }
    }
    return false;
}

constexpr std::string_view StringRefText = "* Possible StringData Ref from Data Obj ->";

// The reference block of a text (quoted: its opening quote and characters), with the separator
// after it.
void WriteTextReference(FlatWalk& w, std::string_view quoted, bool& needBlank) {
    WalkRecords& s = w.s;
    WriteStringReference(s.Listing, s.Strings, s.Walk.NoteText, StringRefText, quoted, 40, needBlank);
    if (!needBlank) {
        s.Listing.StringRefPending = true;
        WriteSeparatorLine(s.Listing);
    }
}

// v, the last four bytes of a classic candidate, inside the data object: its reference by the
// data object's own rule, which takes any run of characters whose first byte follows none.
// True when v lies in the data object, whatever it holds.
bool DataObjectReference(FlatWalk& w, std::uint32_t v, bool& needBlank) {
    WalkRecords& s = w.s;
    const std::uint64_t low = std::uint64_t{s.Image.ImageBase} + s.Image.DataRva;
    if (v < low || v >= low + s.Image.DataSize) return false;
    const std::uint32_t p = v - s.Image.DataRva - s.Image.ImageBase + s.Image.DataFileOffset - s.Image.CodeFileOffset;
    const std::uint32_t bytesRead = w.Setup.BytesRead;
    const std::uint8_t* code = s.Input.CodeRegion.Data();
    if (p >= bytesRead || !IsTextByte(code[p]) || (p > 0 && IsTextByte(code[p - 1]))) return true;
    char quoted[MaxStringChars + 1];
    std::size_t n = 0;
    quoted[n++] = '"';
    for (std::uint32_t q = p; q < bytesRead && n <= MaxStringChars && IsTextByte(code[q]); ++q)
        quoted[n++] = static_cast<char>(code[q]);
    WriteTextReference(w, std::string_view(quoted, n), needBlank);
    return true;
}

// The text whose first byte lies at address, in any object of the data: an ASCII one in quotes,
// a wide one with L before them.
void DataTextReference(FlatWalk& w, std::uint32_t address, bool& needBlank) {
    char quoted[MaxStringChars + 2];
    const FoundText text = TextAt(w.Setup.Texts, w.Caches.TextRuns, address, quoted + 2, MaxStringChars);
    if (text.Kind == TextKind::None) return;
    const std::size_t at = text.Kind == TextKind::Wide ? 0 : 1;
    quoted[0] = 'L';
    quoted[1] = '"';
    WriteTextReference(w, std::string_view(quoted + at, text.Length + 2 - at), needBlank);
}

void ExportLines(FlatWalk& w) {
    WalkRecords& s = w.s;
    const auto& exports = w.Setup.ExportsByAddress;
    auto range = std::equal_range(exports.begin(), exports.end(), std::make_pair(s.Decode.Decoder.CurrentAddress, 0u),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    if (range.first == range.second) return;
    WriteBlankLine(s.Listing);
    for (auto it = range.first; it != range.second; ++it) {
        s.Listing.ExportLinePending = true;
        WriteLineF(s.Listing, "Exported fn(): %s - Ord:%04Xh", s.Image.ExportNames[it->second].c_str(),
                   s.Image.ExportOrdinals[it->second]);
        s.Listing.ExportLinePending = false;
    }
}

void PrepareLookups(FlatWalkSetup& setup, const ImageTables& image) {
    if (image.HasImportSection) setup.Imports = BuildImportSlotIndex(image);
    if (!image.HasExports) return;
    const std::uint32_t count =
        std::min<std::uint32_t>(image.ExportCount, static_cast<std::uint32_t>(image.ExportAddresses.size()));
    for (std::uint32_t i = 0; i < count; ++i)
        setup.ExportsByAddress.emplace_back(image.ExportAddresses[i], i);
    std::stable_sort(setup.ExportsByAddress.begin(), setup.ExportsByAddress.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Reads the code and clears what the walk starts from; gives the setup every walk of the
// listing shares.
FlatWalkSetup StartWalk(WalkRecords& s, Host& host, WalkProgress& progress) {
    FlatWalkSetup setup;
    PrepareLookups(setup, s.Image);
    DecoderState& d = s.Decode.Decoder;
    setup.BytesRead = CodeRegionBytes(s.Input);
    setup.Texts = FindDataTexts(s.Input, s.Image, s.Input.CodeRegion.Data(), setup.BytesRead);
    s.Listing.ReservedLines = TrailerLines;
    s.Walk.WalkLength = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{s.Image.CodeSize} + s.Image.SecondCodeSize, setup.BytesRead));
    host.WaitCursor(true);
    host.ProgressBegin();
    host.ProgressSet(1);
    // The load cleared the walk's records, the decoder and the listing's marks; the decoder reads
    // from the buffer's start.
    d.CodeBufferBase = 0;
    s.Decode.AddressBase64 = s.Image.ImageBase64;
    s.Walk.CodeStartAddress = s.Image.ImageBase + s.Image.CodeRva;
    setup.CodeBase = s.Image.ImageBase + s.Image.CodeRva;
    setup.FirstObjectEnd = setup.CodeBase + s.Image.CodeSize;
    setup.SecondObjectShift = SecondObjectShiftOf(s.Image);
    progress.Start(s.Walk.WalkLength);
    return setup;
}

// The buffer index of the instruction line with this address.
std::uint32_t IndexOfAddress(const FlatWalk& w, const CodeAddress& line) {
    const WalkRecords& s = w.s;
    const std::uint32_t address = FlatWalkAddress(s.Image, line);
    const bool second = s.Walk.SecondObjectStartAddress != 0 && address >= s.Walk.SecondObjectStartAddress;
    return address - w.Setup.CodeBase - (second ? w.State.SecondObjectShift : 0);
}

// 64-bit code: an instruction that runs across a start of the function table is withdrawn,
// as the LE walk withdraws one at an object start: its bytes up to the start become data byte
// lines and the walk resumes there, so that data in the code (jump tables) cannot throw the
// listing out of step. Called for a line whose last byte lies at or past the next start; true
// when the instruction from buffer index first to index was withdrawn, index is then the last
// byte before the start.
// dataLine(address, buffer index) writes each data byte line (the first pass only notes them).
template <class DataLine>
bool RunsAcrossFunctionStart(FlatWalk& w, std::uint32_t first, std::uint32_t& index, DataLine dataLine) {
    const std::uint32_t address = w.s.Decode.Decoder.CurrentAddress;
    FunctionCursor& f = w.Caches.Functions;
    while (f.Next != f.End && *f.Next <= address)
        ++f.Next;
    f.NextStart = f.Next != f.End ? *f.Next : UINT32_MAX;
    if (f.NextStart - address > index - first) return false;
    const std::uint32_t start = f.NextStart;
    for (std::uint32_t a = address; a < start; ++a)
        dataLine(a, first + (a - address));
    index = first + (start - address) - 1;
    return true;
}

// The line's bytes decoded: prefixes, the second-object switch, the zero-byte rule or the
// handler of the dispatched byte. Gives the index of the line's last byte.
template <ListingKind Kind>
[[gnu::always_inline]] inline std::uint32_t DecodeFlatLine(FlatWalk& w, std::uint32_t first) {
    DecodeContext& c = w.c;
    DecoderState& d = c.Decoder;
    FlatLineState& state = w.State;
    return DecodeLine(c, first, w.Setup.CodeBase + state.SecondObjectShift, [&](const PrefixRun& run) {
        const std::uint32_t index = run.OpcodeIndex;
        const std::uint8_t byte = d.OpcodeByte;
        if (byte != 0 || index != first) state.ZeroRun = false;
        if (run.LineDone) return index;
        if (state.SecondObjectShift == 0 && d.CurrentAddress >= w.Setup.FirstObjectEnd) {
            state.SecondObjectShift = w.Setup.SecondObjectShift;
            d.CurrentAddress += state.SecondObjectShift;
        }
        const std::uint32_t last = byte == 0 ? ZeroByte<Kind>(w, index) : Handlers<Kind>()[byte](c, byte, index);
        // A REX byte leaves the opcode behind it in OpcodeByte.
        if (EndsRoutine(Kind == ListingKind::Flat64 ? d.OpcodeByte : byte)) {
            w.s.Walk.BlankAfter = true;
            state.ZeroRun = true;
        }
        return last;
    });
}

// The second code object's banner, before its first line.
[[gnu::always_inline]] inline void SecondObjectBanner(FlatWalk& w, std::uint32_t previousAddress) {
    WalkRecords& s = w.s;
    if (w.State.SecondObjectShift == 0 || !s.Image.HasSecondCodeObject || w.State.SecondBannerDone) return;
    w.State.SecondBannerDone = true;
    if (w.Chunk) w.Chunk->BannerLine = s.Listing.LineCount;
    WriteBlankLine(s.Listing);
    WriteLineF(s.Listing, "************************ Start of Code in Object %s **************",
               s.Image.SecondCodeObjectName.c_str());
    WriteBlankLine(s.Listing);
    s.Walk.SecondObjectStartAddress = s.Decode.Decoder.CurrentAddress;
    s.Walk.FirstObjectLastAddress = previousAddress;
}

// The import and string references of the instruction from buffer index first to last: the
// import reference waits in NoteText for AnnotationLines, the string reference block is
// written.
template <ListingKind Kind>
[[gnu::always_inline]] inline void ReferenceLines(FlatWalk& w, std::uint32_t first, std::uint32_t last) {
    WalkRecords& s = w.s;
    DecodeContext& c = w.c;
    DecoderState& d = c.Decoder;
    ListingStore& st = s.Listing;
    const ImageTables& image = s.Image;
    const ImportSlotIndex& imports = w.Setup.Imports;
    bool needBlank = true;
    if constexpr (Kind == ListingKind::Flat64) {
        // A call or jump through [rip+x] names its slot; a relative one may land on a thunk.
        if (d.RelCallJmp && image.HasImportSection)
            st.ImportRefPending = ImportThunkReference64(s, imports, CodeDword(c, last - 3), last);
        if (d.RipRelative && d.IndirectCallJmp && image.HasImportSection)
            st.ImportRefPending =
                d.RipTarget <= UINT32_MAX &&
                ImportSlotReference(s.Walk.NoteText, imports, static_cast<std::uint32_t>(d.RipTarget));
        if (MayPoint64(d) && StringRefRoom(s.Strings))
            if (const std::optional<std::uint32_t> address = PointedAddress64(c, first, last))
                DataTextReference(w, *address, needBlank);
        d.RelCallJmp = d.IndirectCallJmp = d.RipRelative = 0;
    } else {
        // The last four bytes of the instruction: the call's displacement or the slot's address.
        if (d.RelCallJmp && image.HasImportSection)
            st.ImportRefPending = ImportThunkReference(s, imports, CodeDword(c, last - 3), last);
        d.RelCallJmp = 0;
        if (d.AbsoluteMemOperand && d.IndirectCallJmp && image.HasImportSection)
            st.ImportRefPending = ImportSlotReference(s.Walk.NoteText, imports, CodeDword(c, last - 3));
        d.AbsoluteMemOperand = d.IndirectCallJmp = 0;
        if (MayPoint32(d) && !image.IsLE && StringRefRoom(s.Strings))
            if (const std::optional<PointedAddress> p = PointedAddress32(c, first, last))
                if (!p->Classic || !DataObjectReference(w, p->Address, needBlank))
                    DataTextReference(w, p->Address, needBlank);
    }
    d.StringRefCandidate = 0;
}

// The import reference block that ReferenceLines left waiting.
[[gnu::always_inline]] inline void ImportBlock(FlatWalk& w) {
    ListingStore& st = w.s.Listing;
    if (!st.ImportRefPending) return;
    WriteBlankLine(st);
    WriteLine(st, w.s.Walk.NoteText);
    WriteSeparatorLine(st);
    st.ImportRefPending = false;
}

// The entry point's banner, with mark as its mark (BannerMark beside function banners).
[[gnu::always_inline]] inline void EntryPointBanner(FlatWalk& w, std::uint32_t mark) {
    WalkRecords& s = w.s;
    ListingStore& st = s.Listing;
    const ImageTables& image = s.Image;
    if (s.Decode.Decoder.CurrentAddress != image.EntryPointAddress || image.EntryPointRva == 0) return;
    WriteBlankLine(st);
    st.EntryPointLineKnown = true;
    st.EntryPointLine = st.LineCount;
    if (w.Chunk) w.Chunk->EntryLines.push_back(st.LineCount);
    st.AnnotationMark = mark;
    WriteLine(st, "//******************** Program Entry Point ********");
    st.AnnotationMark = 0;
}

// The lines between the references and the instruction in the classic listing: exports, the
// import reference block, the entry point banner.
[[gnu::always_inline]] inline void AnnotationLines(FlatWalk& w) {
    if (w.s.Image.HasExports) ExportLines(w);
    ImportBlock(w);
    EntryPointBanner(w, 0);
}

// The listing with additions: the cross-reference block of the line start at buffer index.
void CrossRefBlock(FlatWalk& w, std::uint32_t index) {
    const std::vector<CodeTransfer>& refs = w.Setup.Refs.ByTarget;
    std::size_t& next = w.Caches.NextRef;
    while (next < refs.size() && refs[next].TargetIndex < index)
        ++next;
    std::size_t end = next;
    while (end < refs.size() && refs[end].TargetIndex == index)
        ++end;
    if (end == next) return;
    WriteCrossRefBlock(w.s.Listing, w.s.Listing.Kind, w.c.AddressBase64, refs.data() + next, refs.data() + end);
    next = end;
}

// The listing with additions: the lines before a line's references, in the order exports, entry
// point banner, function banner, cross-reference block.
void AddedLinesBefore(FlatWalk& w, std::uint32_t first) {
    WalkRecords& s = w.s;
    const std::uint32_t address = s.Decode.Decoder.CurrentAddress;
    if (s.Image.HasExports) ExportLines(w);
    EntryPointBanner(w, BannerMark);
    if (const std::optional<std::string_view> name = w.Caches.Names.At(address)) WriteFunctionBanner(s.Listing, *name);
    CrossRefBlock(w, first);
}

// The instruction line of buffer indices first to last, laid out in place in the working
// file's buffer, and the blank lines after it.
template <ListingKind Kind>
[[gnu::always_inline]] inline void InstructionLine(FlatWalk& w, std::uint32_t first, std::uint32_t last) {
    const DecodeContext& c = w.c;
    const DecoderState& d = c.Decoder;
    ListingStore& st = w.s.Listing;
    w.Caches.LastInstructionLine = st.LineCount;
    char* line = LineSpace(st);
    const std::string_view text(d.InstructionText, d.InstructionTextLength);
    const std::uint64_t address = Kind == ListingKind::Flat64 ? c.AddressBase64 + d.CurrentAddress : d.CurrentAddress;
    const std::size_t field = PutAddressField(line, FlatAddress(Kind, address));
    line[field] = ' ';
    CommitLine(st, ComposeLineAfterAddress(line, field + 1, c, first, last, text, TextColumn(Kind)));
    if (w.s.Walk.BlankAfter) {
        WriteBlankLine(st);
        WriteBlankLine(st);
        w.s.Walk.BlankAfter = false;
    }
}

// One line start of the walk: the line at index and its annotation lines, in the order banner,
// string references, exports, import reference, entry point, instruction. An instruction that
// runs across an LE object's start or a 64-bit function start is withdrawn in favour of data
// byte lines. Gives the index of the next line start.
template <ListingKind Kind>
[[gnu::always_inline]] inline std::uint32_t WalkLine(FlatWalk& w, std::uint32_t index) {
    const std::uint32_t first = index;
    const std::uint32_t previousAddress = w.c.Decoder.CurrentAddress;
    index = DecodeFlatLine<Kind>(w, index);
    if constexpr (Kind == ListingKind::Flat32) {
        if (w.s.Image.IsLE && LeObjectStarts(w, previousAddress, index)) return index + 1;
    }
    SecondObjectBanner(w, previousAddress);
    const bool additions = w.Setup.Additions;
    if constexpr (Kind == ListingKind::Flat64) {
        if (w.c.Decoder.CurrentAddress + (index - first) >= w.Caches.Functions.NextStart &&
            RunsAcrossFunctionStart(w, first, index, [&](std::uint32_t address, std::uint32_t at) {
                if (additions) CrossRefBlock(w, at);
                WriteDataByteLine(w.s.Listing, w.c.AddressBase64 + address, CodeByte(w.c, at));
            })) {
            WriteBlankLine(w.s.Listing);
            w.s.Walk.BlankAfter = w.State.ZeroRun = false;
            return index + 1;
        }
    }
    if (additions) {
        AddedLinesBefore(w, first);
        ReferenceLines<Kind>(w, first, index);
        ImportBlock(w);
    } else {
        ReferenceLines<Kind>(w, first, index);
        AnnotationLines(w);
    }
    InstructionLine<Kind>(w, first, index);
    return index + 1;
}

// The buffer index of the line a transfer's target (a listing address, in a 64-bit listing the
// RVA) would start; none outside the walked code.
std::optional<std::uint32_t> TargetIndex(const FlatWalk& w, std::uint64_t target) {
    const FlatWalkSetup& setup = w.Setup;
    const std::uint32_t length = w.s.Walk.WalkLength;
    if (target < setup.CodeBase) return std::nullopt;
    const std::uint64_t i = target - setup.CodeBase;
    const std::uint64_t firstLength = std::min<std::uint64_t>(setup.FirstObjectEnd - setup.CodeBase, length);
    const std::uint32_t shift = w.s.Image.HasSecondCodeObject ? setup.SecondObjectShift : 0;
    if (i < firstLength || (shift == 0 && i < length)) return static_cast<std::uint32_t>(i);
    if (shift == 0 || i < shift) return std::nullopt;
    const std::uint64_t j = i - shift;
    if (j >= firstLength && j < length) return static_cast<std::uint32_t>(j);
    return std::nullopt;
}

// One line start of the first pass: the line decoded as WalkLine decodes it, with the same
// decisions on where the next line starts, and nothing written; the line start and a direct
// transfer noted.
template <ListingKind Kind, class Sink>
[[gnu::always_inline]] inline std::uint32_t PassLine(FlatWalk& w, std::uint32_t index, Sink& refs) {
    const std::uint32_t first = index;
    DecoderState& d = w.c.Decoder;
    index = DecodeFlatLine<Kind>(w, index);
    if (w.State.SecondObjectShift != 0 && w.s.Image.HasSecondCodeObject) w.State.SecondBannerDone = true;
    w.s.Walk.BlankAfter = false;
    d.RelCallJmp = d.IndirectCallJmp = d.RipRelative = d.AbsoluteMemOperand = d.StringRefCandidate = 0;
    const TransferKind transfer = d.Transfer;
    d.Transfer = TransferKind::None;
    if constexpr (Kind == ListingKind::Flat64) {
        if (d.CurrentAddress + (index - first) >= w.Caches.Functions.NextStart &&
            RunsAcrossFunctionStart(w, first, index, [&](std::uint32_t, std::uint32_t at) { refs.LineStart(at); })) {
            w.State.ZeroRun = false;
            return index + 1;
        }
    }
    refs.LineStart(first);
    if (transfer != TransferKind::None) refs.Transfer(TargetIndex(w, d.TransferTarget), d.CurrentAddress, transfer);
    return index + 1;
}

// The first pass over the code, before any line is written: a walk of its own (its own decoder
// and walk records) over the same code, from index begin in state start, until end or until
// stop(index, state) says so before a line start.
template <ListingKind Kind, class Sink, class Stop>
void PassOver(WalkRecords& s, const FlatWalkSetup& setup, const FlatLineState& start, std::uint32_t begin, Sink& sink,
              Stop stop) {
    DecodeContext decode = s.Decode;
    WalkState walk;
    walk.WalkLength = s.Walk.WalkLength;
    WalkRecords records{s.Input, s.Image, decode, s.Listing, walk, s.Strings};
    FlatWalk w = MakeWalk<Kind>(records, setup, nullptr);
    w.State = start;
    w.c.Decoder.CurrentAddress = setup.CodeBase + begin;
    const std::vector<std::uint32_t>& starts = s.Image.FunctionStarts;
    FunctionCursor& f = w.Caches.Functions;
    f.Next = std::lower_bound(starts.begin(), starts.end(), setup.CodeBase + begin);
    f.End = starts.end();
    f.NextStart = f.Next != f.End ? *f.Next : UINT32_MAX;
    for (std::uint32_t index = begin; index < walk.WalkLength && !stop(index, w.State);)
        index = PassLine<Kind>(w, index, sink);
}

// A piece of the pass on a thread of its own: its line starts and transfers from its begin on,
// past its end as far as Window bytes (where the next piece's walk is expected to meet it), and
// the states of its line starts within Window bytes of its begin and past its end.
struct PassPiece {
    static constexpr std::uint32_t Window = 4096;
    std::uint32_t Begin = 0, End = 0;
    std::vector<std::uint32_t> Starts;
    std::vector<std::pair<CodeTransfer, bool>> Transfers; // bool: the target lies in the code
    std::vector<std::pair<std::uint32_t, FlatLineState>> Head, Over;

    void LineStart(std::uint32_t index) { Starts.push_back(index); }
    void Transfer(std::optional<std::uint32_t> target, std::uint32_t source, TransferKind kind) {
        Transfers.push_back({{target.value_or(0), source, kind}, target.has_value()});
    }
};

// The first meeting of piece a's walk past its end with piece b's walk in the same state.
std::optional<std::uint32_t> MeetingOf(const PassPiece& a, const PassPiece& b) {
    std::size_t j = 0;
    for (const auto& [index, state] : a.Over) {
        while (j < b.Head.size() && b.Head[j].first < index)
            ++j;
        if (j < b.Head.size() && b.Head[j].first == index && b.Head[j].second == state) return index;
    }
    return std::nullopt;
}

// The pass cut into pieces walked on threads, joined where each walk meets the next one's; none
// when two never met within the window (the pass in order then does it all).
template <ListingKind Kind>
std::optional<CodeRefTable> PassInPieces(WalkRecords& s, const FlatWalkSetup& setup, unsigned threads,
                                         std::uint32_t pieceBytes) {
    const std::uint32_t length = s.Walk.WalkLength;
    std::vector<PassPiece> pieces;
    for (std::uint64_t b = 0; b < length; b += pieceBytes)
        pieces.push_back({.Begin = static_cast<std::uint32_t>(b),
                          .End = static_cast<std::uint32_t>(std::min<std::uint64_t>(b + pieceBytes, length))});
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < pieces.size(); k = next++) {
            PassPiece& p = pieces[k];
            PassOver<Kind>(s, setup, FlatLineState{}, p.Begin, p, [&](std::uint32_t index, const FlatLineState& st) {
                if (index < p.Begin + PassPiece::Window) p.Head.emplace_back(index, st);
                if (index < p.End) return false;
                if (index >= p.End + PassPiece::Window || k + 1 == pieces.size()) return true;
                p.Over.emplace_back(index, st);
                return false;
            });
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    CodeRefCollector refs(length, MaxCodeTransfers);
    std::uint32_t from = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        std::uint32_t to = length;
        if (k + 1 < pieces.size()) {
            const std::optional<std::uint32_t> meeting = MeetingOf(pieces[k], pieces[k + 1]);
            if (!meeting) return std::nullopt;
            to = *meeting;
        }
        for (const std::uint32_t i : pieces[k].Starts)
            if (i >= from && i < to) refs.LineStart(i);
        for (const auto& [t, inCode] : pieces[k].Transfers) {
            const std::uint32_t i = t.Source - setup.CodeBase;
            if (i >= from && i < to)
                refs.Transfer(inCode ? std::optional<std::uint32_t>(t.TargetIndex) : std::nullopt, t.Source, t.Kind);
        }
        pieces[k] = PassPiece{};
        from = to;
    }
    return refs.Finish();
}

// The first pass: in pieces on the cores where the walk uses them for this code (code in one
// object), else in order.
template <ListingKind Kind>
CodeRefTable FirstPass(WalkRecords& s, const FlatWalkSetup& setup, unsigned threads, std::uint32_t pieceBytes) {
    if (threads >= 2 && !s.Image.HasSecondCodeObject) {
        if (std::optional<CodeRefTable> table = PassInPieces<Kind>(s, setup, threads, pieceBytes))
            return std::move(*table);
    }
    CodeRefCollector refs(s.Walk.WalkLength, MaxCodeTransfers);
    PassOver<Kind>(s, setup, FlatLineState{}, 0, refs, [](std::uint32_t, const FlatLineState&) { return false; });
    return refs.Finish();
}

// Cross-references need addresses that run up without wrapping (a second code object after the
// first), and an LE image's object starts take back lines the pass cannot foresee.
bool CrossReferencesFit(const WalkRecords& s, const FlatWalkSetup& setup) {
    const ImageTables& image = s.Image;
    if (image.IsLE) return false;
    if (!image.HasSecondCodeObject) return std::uint64_t{setup.CodeBase} + s.Walk.WalkLength <= UINT32_MAX;
    return image.SecondCodeRva >= image.CodeRva + std::uint64_t{image.CodeSize} &&
           std::uint64_t{setup.CodeBase} + s.Walk.WalkLength + setup.SecondObjectShift <= UINT32_MAX;
}

// The walk in order from index on, with the host told of its progress and of an early stop.
template <ListingKind Kind>
void WalkInOrder(FlatWalk& w, Host& host, WalkProgress& progress, std::uint32_t index) {
    WalkLines(
        w.s, host, progress, index, [&] { return WalkStatusText(w.s.Input.InputTitle, w.s.Listing.LineCount); },
        [&](const CodeAddress& line) { return IndexOfAddress(w, line); },
        [&](std::uint32_t at) { return WalkLine<Kind>(w, at); });
}

// Puts a walk (a chunk's, or the one in order taking over) in the state of line start top.
void EnterState(FlatWalk& w, const LineTop& top) {
    w.State = top.State;
    w.s.Walk.BlankAfter = false;
    w.c.Decoder.CurrentAddress = top.Address;
    // Any function start at or before the next one will do: the walk moves on past those it has
    // behind it at the first line that reaches one, as it does from the first start on.
    const std::vector<std::uint32_t>& starts = w.s.Image.FunctionStarts;
    FunctionCursor& f = w.Caches.Functions;
    f.Next = std::lower_bound(starts.begin(), starts.end(), w.Setup.CodeBase + top.Index + top.State.SecondObjectShift);
    f.End = starts.end();
    f.NextStart = f.Next != f.End ? *f.Next : UINT32_MAX;
    const std::vector<CodeTransfer>& refs = w.Setup.Refs.ByTarget;
    w.Caches.NextRef = static_cast<std::size_t>(
        std::lower_bound(refs.begin(), refs.end(), top.Index,
                         [](const CodeTransfer& t, std::uint32_t index) { return t.TargetIndex < index; }) -
        refs.begin());
}

// A chunk's walk from top's state, into the chunk, until its StopAt, its capacity or, when meet
// is given, a line start that meet's walk has in the same state. Every line start is recorded,
// and the state it stops in last.
template <ListingKind Kind>
void WalkChunkLines(FlatWalk& w, WalkChunk& chunk, const LineTop& top, const WalkChunk* meet) {
    EnterState(w, top);
    std::uint32_t index = top.Index;
    std::size_t j = 0;
    for (;;) {
        chunk.Tops.push_back(
            {index, chunk.Listing.LineCount, chunk.Strings.StringRefCount, w.c.Decoder.CurrentAddress, w.State});
        if (index >= w.s.Walk.WalkLength || index >= chunk.StopAt || ChunkNearCapacity(chunk)) return;
        if (meet) {
            while (j < meet->Tops.size() && meet->Tops[j].Index < index)
                ++j;
            if (j < meet->Tops.size() && meet->Tops[j].Index == index && meet->Tops[j].State == w.State) return;
        }
        w.s.Walk.BlankAfter = false;
        index = WalkLine<Kind>(w, index);
    }
}

// A chunk's walk reads the code and the tables of the listing's walk and writes only its own
// records; its decoder starts from the one the listing's walk started with, which the thread
// that joins the chunks changes at the end while others may still walk.
template <ListingKind Kind>
class FlatChunkWalker final : public ChunkWalker {
  public:
    explicit FlatChunkWalker(const FlatWalk& main) : Main(main), StartDecode(main.c) {}

    bool Walk(WalkChunk& chunk, const LineTop& from, const WalkChunk* meet, ChunkStrings strings) const override {
        WalkRecords& s = Main.s;
        const std::uint32_t stopAt = chunk.StopAt;
        // A cross-reference block may be longer than the lines an instruction writes (a function
        // called from everywhere): the chunk gets room for every block of its range besides.
        const std::vector<CodeTransfer>& refs = Main.Setup.Refs.ByTarget;
        const auto below = [](const CodeTransfer& t, std::uint32_t index) { return t.TargetIndex < index; };
        const std::size_t blockRoom =
            5 * static_cast<std::size_t>(std::lower_bound(refs.begin(), refs.end(), stopAt, below) -
                                         std::lower_bound(refs.begin(), refs.end(), from.Index, below));
        const std::uint64_t span = std::uint64_t{stopAt - std::min(stopAt, from.Index)} + 16 + blockRoom;
        if (span > UINT32_MAX ||
            !PrepareChunk(chunk, s.Listing.Kind, static_cast<std::uint32_t>(span), strings, s.Strings))
            return false;
        chunk.StopAt = stopAt;
        chunk.Decode = StartDecode;
        chunk.Walk.WalkLength = s.Walk.WalkLength;
        chunk.Walk.SecondObjectStartAddress = chunk.Walk.FirstObjectLastAddress = 0;
        WalkRecords records{s.Input, s.Image, chunk.Decode, chunk.Listing, chunk.Walk, chunk.Strings};
        FlatWalk w = MakeWalk<Kind>(records, Main.Setup, &chunk);
        WalkChunkLines<Kind>(w, chunk, from, meet);
        return true;
    }

  private:
    const FlatWalk& Main;
    const DecodeContext StartDecode;
};

constexpr std::uint32_t DefaultChunkBytes = 64 * 1024;
// Unless a chunk size is asked for, only code of some megabytes is cut: below, the threads'
// start, their fresh memory and the join cost what they save (a program of 1 MB of code lists
// no faster on four cores than on one, with more system time).
constexpr std::uint32_t MinChunkedWalkBytes = 2u << 20;

// Code worth the threads: enough of it, and none of the rare cases whose lines depend on what
// came long before or on all the lines made so far, which the walk in order keeps exact. An LE
// image's object starts take back lines already written, and addresses that wrap past 2^32
// would leave the function starts out of order; a listing whose header write failed stops at
// once.
bool WorthChunks(const FlatWalk& w, const FlatWalkPlan& plan, unsigned threads, std::uint32_t chunkBytes) {
    const WalkRecords& s = w.s;
    const ImageTables& image = s.Image;
    if (threads < 2 || image.IsLE || s.Listing.LoadedFromProject || !s.Listing.WriteOk) return false;
    if (s.Walk.WalkLength < 2ull * chunkBytes) return false;
    if (plan.ChunkBytes == 0 && s.Walk.WalkLength < MinChunkedWalkBytes) return false;
    if (std::uint64_t{w.Setup.CodeBase} + image.CodeSize > UINT32_MAX) return false;
    if (image.HasSecondCodeObject &&
        (image.SecondCodeRva < image.CodeRva + std::uint64_t{image.CodeSize} ||
         std::uint64_t{image.ImageBase} + image.SecondCodeRva + image.SecondCodeSize > UINT32_MAX))
        return false;
    return true;
}

// Where the chunks begin: every chunkBytes bytes, and at the second code object's start. The
// first one begins in the state the walk is in; the others in a guess: no zero run, and past
// the first code object's end its addresses shifted and the banner written.
std::vector<LineTop> ChunkStarts(const FlatWalk& w, std::uint32_t chunkBytes) {
    const ImageTables& image = w.s.Image;
    const std::uint32_t length = w.s.Walk.WalkLength;
    std::vector<std::uint32_t> indices;
    for (std::uint64_t g = 0; g < length; g += chunkBytes)
        indices.push_back(static_cast<std::uint32_t>(g));
    if (image.HasSecondCodeObject && image.CodeSize > 0 && image.CodeSize < length &&
        !std::binary_search(indices.begin(), indices.end(), image.CodeSize))
        indices.insert(std::upper_bound(indices.begin(), indices.end(), image.CodeSize), image.CodeSize);
    std::vector<LineTop> starts;
    for (const std::uint32_t index : indices) {
        LineTop top{.Index = index, .Address = w.Setup.CodeBase + index};
        const bool shifted = index > image.CodeSize && w.Setup.SecondObjectShift != 0;
        if (shifted)
            top.State = {.SecondObjectShift = w.Setup.SecondObjectShift, .SecondBannerDone = image.HasSecondCodeObject};
        starts.push_back(top);
    }
    starts[0].Address = w.c.Decoder.CurrentAddress;
    starts[0].State = w.State;
    return starts;
}

// Walks the code in chunks on several threads where that is worth it; gives the line start
// from which the walk in order goes on (at WalkLength when nothing is left), none when the walk
// in order does it all.
template <ListingKind Kind>
std::optional<LineTop> WalkFlatChunks(FlatWalk& w, Host& host, WalkProgress& progress, const FlatWalkPlan& plan) {
    const unsigned threads = WalkThreads(plan);
    const std::uint32_t chunkBytes = plan.ChunkBytes != 0 ? plan.ChunkBytes : DefaultChunkBytes;
    if (!WorthChunks(w, plan, threads, chunkBytes)) return std::nullopt;
    const FlatChunkWalker<Kind> walker(w);
    const std::optional<ChunkedWalkEnd> end =
        WalkInChunks(walker, w.s, host, progress, ChunkStarts(w, chunkBytes), threads);
    if (!end) return std::nullopt;
    if (end->Resume.Index >= w.s.Walk.WalkLength) {
        w.s.Decode.Decoder = end->Decoder;
        w.s.Decode.Decoder.CurrentAddress = end->Resume.Address;
        w.State = end->Resume.State;
        if (!LinesWritten(w.s.Listing))
            StopAfterFailedWrite(w.s.Listing, host, progress,
                                 [&](const CodeAddress& line) { return IndexOfAddress(w, line); });
    }
    return end->Resume;
}

template <ListingKind Kind>
bool WalkFlatCode(WalkRecords& s, Host& host, const FlatWalkPlan& plan, const WalkAdditions& add) {
    WalkProgress progress;
    FlatWalkSetup setup = StartWalk(s, host, progress);
    if (add.CrossReferences) {
        setup.Additions = true;
        setup.Names = add.Names;
        // The pass goes on the cores when the walk would: code of some megabytes, or any chunk size
        // asked for.
        const std::uint32_t pieceBytes = plan.ChunkBytes != 0 ? plan.ChunkBytes : DefaultChunkBytes;
        const std::uint32_t length = s.Walk.WalkLength;
        const bool pieces = length >= 2ull * pieceBytes && (plan.ChunkBytes != 0 || length >= MinChunkedWalkBytes);
        if (CrossReferencesFit(s, setup))
            setup.Refs = FirstPass<Kind>(s, setup, pieces ? WalkThreads(plan) : 1, pieceBytes);
        s.Walk.TargetsInsideLines = setup.Refs.TargetsInsideLines;
        s.Walk.TargetsOutsideCode = setup.Refs.TargetsOutsideCode;
        if (setup.Refs.Cut)
            ShowMessage(host, "Orlenix User Message",
                        "Too Many Calls and Jumps: Cross-References Were Cut at " + std::to_string(MaxCodeTransfers));
    }
    FlatWalk w = MakeWalk<Kind>(s, setup, nullptr);
    FunctionCursor& f = w.Caches.Functions;
    f.Next = s.Image.FunctionStarts.begin();
    f.End = s.Image.FunctionStarts.end();
    f.NextStart = f.Next != f.End ? *f.Next : UINT32_MAX;
    const std::optional<LineTop> resume = WalkFlatChunks<Kind>(w, host, progress, plan);
    if (!resume) {
        WalkInOrder<Kind>(w, host, progress, 0);
    } else if (resume->Index < s.Walk.WalkLength) {
        EnterState(w, *resume);
        WalkInOrder<Kind>(w, host, progress, resume->Index);
    }
    s.Walk.SecondObjectShift = w.State.SecondObjectShift;
    WriteTrailer(s.Listing,
                 Kind == ListingKind::Flat64 ? ":FFFFFFFFFFFFFFFF    End Of Listing" : ":FFFFFFFF    End Of Listing");
    WriteOutWalk(s.Listing, host, progress, [&](const CodeAddress& line) { return IndexOfAddress(w, line); });
    host.ProgressEnd();
    host.WaitCursor(false);
    return true;
}

} // namespace

bool CodeWalk32(WalkRecords& s, Host& host, const FlatWalkPlan& plan, const WalkAdditions& add) {
    return WalkFlatCode<ListingKind::Flat32>(s, host, plan, add);
}

bool CodeWalk64(WalkRecords& s, Host& host, const FlatWalkPlan& plan, const WalkAdditions& add) {
    return WalkFlatCode<ListingKind::Flat64>(s, host, plan, add);
}

} // namespace zorbix
