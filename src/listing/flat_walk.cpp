// The flat code walks, of 32-bit code (PE, LE, raw) and of 64-bit code (PE32+): every byte of
// the code objects decoded in order, one line per instruction, with its annotation lines around
// it. One walk, parameterised by the listing's kind; the 32-bit one keeps its code and speed.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/le_reader.h"
#include "decoder/code_bytes.h"
#include "decoder/decoder.h"
#include "decoder/text.h"
#include "listing/code_walk.h"
#include "listing/import_refs.h"
#include "listing/listing_store.h"
#include "listing/string_refs.h"
#include "listing/walk_chunks.h"
#include "listing/walk_common.h"

namespace zorbix {

namespace {

// What every walk of one listing looks up, made once and shared by the threads that walk it.
struct WalkLookups {
    ImportSlotIndex Imports;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ExportsByAddress; // (address, slot)
};

template <ListingKind Kind>
struct FlatWalk {
    static constexpr bool Is64 = Kind == ListingKind::Flat64;
    FlatWalk(WalkRecords& state, const WalkLookups& lookups)
        : s(state), c(WalkDecodeContext(state, Is64 ? CodeKind::Code64 : CodeKind::Code32)), L(lookups) {}
    WalkRecords& s;
    DecodeContext& c;
    const WalkLookups& L;
    std::uint32_t BytesRead = 0;
    bool ZeroRun = false;
    bool SecondBannerDone = false;
    std::uint32_t CodeBase = 0;       // listing address of the first code byte
    std::uint32_t FirstObjectEnd = 0; // listing address just past the first code object
    std::uint32_t LastInstructionLine = UINT32_MAX;
    // 64-bit code: the function starts from the next one on, and that one's address (none:
    // UINT32_MAX), against which every line is held in one comparison.
    std::vector<std::uint32_t>::const_iterator NextFunction, FunctionsEnd;
    std::uint32_t NextFunctionStart = UINT32_MAX;
    WalkChunk* Chunk = nullptr; // a chunk's walk: where the join finds its entry point lines and banner
};

// How far the second code object's addresses lie beyond the first one's end.
std::uint32_t SecondObjectShiftOf(const ImageTables& image) {
    return image.SecondCodeRva - image.CodeSize - image.CodeRva;
}

template <ListingKind Kind>
const HandlerSet& Handlers() {
    return Kind == ListingKind::Flat64 ? DecodeSet64 : DecodeSet32;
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
std::uint32_t ZeroByte(FlatWalk<Kind>& w, std::uint32_t index) {
    WalkRecords& s = w.s;
    const std::uint8_t b1 = CodeByte(w.c, index + 1), b2 = CodeByte(w.c, index + 2), b3 = CodeByte(w.c, index + 3);
    if (s.Decode.Decoder.CurrentAddress + 1 == s.Image.EntryPointAddress ||
        (w.ZeroRun && (b1 != 0 || index + 1 >= s.Walk.WalkLength)))
        return ZeroFillerLine(s.Walk, w.c, index, 1);
    if (w.ZeroRun && b2 != 0) return ZeroFillerLine(s.Walk, w.c, index, 2);
    if (b1 != 0 || b2 != 0) w.ZeroRun = false;
    if (b1 == 0x55 && b2 == 0x8B && b3 == 0xEC) return ZeroFillerLine(s.Walk, w.c, index, 1);
    if ((b1 == 0 && b2 == 0) || w.ZeroRun) {
        w.ZeroRun = true;
        return ZeroRunLine(s.Walk, w.c, index);
    }
    return Handlers<Kind>()[0](w.c, 0, index);
}

// LE objects: a banner at each object's start, and an instruction that ran across an object
// start withdrawn in favour of data byte lines. True when the current instruction is dropped
// and the walk resumes at index + 1.
bool LeObjectStarts(FlatWalk<ListingKind::Flat32>& w, std::uint32_t previousAddress, std::uint32_t& index) {
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    const std::uint32_t objects = std::min<std::uint32_t>(s.Image.LeObjectCount, MaxLeObjects);
    for (std::uint32_t i = 0; i < objects; ++i) {
        const std::uint32_t start = s.Image.LeObjectDataOffset[i];
        if (d.CurrentAddress > start && !s.Walk.LeObjectBannerDone[i]) {
            // The previous instruction's line and the blank lines after it leave the listing
            // and the working file alike.
            TruncateListing(s.Listing,
                            w.LastInstructionLine != UINT32_MAX ? w.LastInstructionLine : s.Listing.LineCount - 1);
            w.LastInstructionLine = UINT32_MAX;
            d.CurrentAddress = previousAddress;
            // Addresses are buffer indices plus the listing address of the first code byte.
            const std::uint32_t base = w.CodeBase + s.Walk.SecondObjectShift;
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

// v is the address the instruction names: the last four bytes of a 32-bit instruction, the
// target of a RIP-relative operand (an RVA) in 64-bit code.
template <ListingKind Kind>
void StringReference(FlatWalk<Kind>& w, std::uint64_t v, bool& needBlank) {
    WalkRecords& s = w.s;
    s.Decode.Decoder.StringRefCandidate = 0;
    const std::uint64_t low = std::uint64_t{s.Image.ImageBase} + s.Image.DataRva;
    if (v < low || v >= low + s.Image.DataSize) return;
    const std::uint32_t p = static_cast<std::uint32_t>(v) - s.Image.DataRva - s.Image.ImageBase +
                            s.Image.DataFileOffset - s.Image.CodeFileOffset;
    if (p >= w.BytesRead || !IsTextByte(s.Input.FileBuffer[p]) || (p > 0 && IsTextByte(s.Input.FileBuffer[p - 1])))
        return;
    char quoted[MaxStringChars + 1];
    std::size_t n = 0;
    quoted[n++] = '"';
    for (std::uint32_t q = p; q < w.BytesRead && n <= MaxStringChars && IsTextByte(s.Input.FileBuffer[q]); ++q)
        quoted[n++] = static_cast<char>(s.Input.FileBuffer[q]);
    WriteStringReference(s.Listing, s.Strings, s.Walk.NoteText, "* Possible StringData Ref from Data Obj ->",
                         std::string_view(quoted, n), 40, needBlank);
    if (!needBlank) {
        s.Listing.StringRefPending = true;
        WriteSeparatorLine(s.Listing);
    }
}

template <ListingKind Kind>
void ExportLines(FlatWalk<Kind>& w) {
    WalkRecords& s = w.s;
    auto range = std::equal_range(w.L.ExportsByAddress.begin(), w.L.ExportsByAddress.end(),
                                  std::make_pair(s.Decode.Decoder.CurrentAddress, 0u),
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

WalkLookups PrepareLookups(const ImageTables& image) {
    WalkLookups L;
    if (image.HasImportSection) L.Imports = BuildImportSlotIndex(image);
    if (!image.HasExports) return L;
    const std::uint32_t count =
        std::min<std::uint32_t>(image.ExportCount, static_cast<std::uint32_t>(image.ExportAddresses.size()));
    for (std::uint32_t i = 0; i < count; ++i)
        L.ExportsByAddress.emplace_back(image.ExportAddresses[i], i);
    std::stable_sort(L.ExportsByAddress.begin(), L.ExportsByAddress.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return L;
}

template <ListingKind Kind>
void StartWalk(FlatWalk<Kind>& w, Host& host, WalkProgress& progress) {
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    w.BytesRead = ReadCodeRegion(s.Input, s.Image);
    s.Listing.ReservedLines = TrailerLines;
    s.Walk.WalkLength = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{s.Image.CodeSize} + s.Image.SecondCodeSize, w.BytesRead));
    host.WaitCursor(true);
    host.ProgressBegin();
    host.ProgressSet(1);
    s.Walk.SecondObjectShift = 0;
    s.Listing.EntryPointLineKnown = false;
    d.RelCallJmp = d.StringRefCandidate = d.StringRefCandidate16 = 0;
    d.OperandSizeToggle = d.AddressSizeToggle = d.SegmentPrefixSeen = 0;
    s.Listing.StringRefPending = s.Listing.ImportRefPending = s.Listing.ExportLinePending = false;
    s.Strings.StringRefCount = 0;
    s.Strings.StringPoolUsed = 0;
    s.Walk.SecondObjectStartAddress = s.Walk.FirstObjectLastAddress = 0;
    d.CodeBufferBase = 0;
    w.c.AddressBase64 = s.Image.ImageBase64;
    w.NextFunction = s.Image.FunctionStarts.begin();
    w.FunctionsEnd = s.Image.FunctionStarts.end();
    w.NextFunctionStart = w.NextFunction != w.FunctionsEnd ? *w.NextFunction : UINT32_MAX;
    s.Walk.CodeLocationAddress = s.Walk.CodeStartAddress = s.Image.ImageBase + s.Image.CodeRva;
    w.CodeBase = s.Image.ImageBase + s.Image.CodeRva;
    w.FirstObjectEnd = w.CodeBase + s.Image.CodeSize;
    progress.Start(s.Walk.WalkLength);
}

// After a failed write: the lines the file does not hold leave the listing, and the walk counts
// as far as the last instruction line that is there.
template <ListingKind Kind>
std::uint32_t IndexWritten(FlatWalk<Kind>& w) {
    WalkRecords& s = w.s;
    const std::string field = LastAddressField(s.Listing, DropLostLines(s.Listing), AddressFieldWidth(Kind));
    if (field.empty()) return 0;
    const std::uint32_t address = FlatFieldAddress(s.Image, field);
    const bool second = s.Walk.SecondObjectStartAddress != 0 && address >= s.Walk.SecondObjectStartAddress;
    return address - w.CodeBase - (second ? s.Walk.SecondObjectShift : 0);
}

void WriteTrailer(WalkRecords& s) {
    s.Listing.ReservedLines = 0;
    for (int i = 0; i < 100; ++i)
        WriteLine(s.Listing, " ");
    WriteLine(s.Listing, s.Listing.Kind == ListingKind::Flat64 ? ":FFFFFFFFFFFFFFFF    End Of Listing"
                                                               : ":FFFFFFFF    End Of Listing");
    for (int i = 0; i < 99; ++i)
        WriteLine(s.Listing, " ");
    s.Listing.LineCount -= 98;
    s.Listing.ListingUnsaved = true;
}

// Put together without a formatted print, which would cost more than the 200 lines between
// two status texts; cut at 511 characters as the print into its buffer was.
std::string StatusText(const WalkRecords& s, std::uint32_t lineCount) {
    std::string text = "Disassembling File: ";
    text += s.Input.InputTitle.c_str();
    text += " - Processing Line: ";
    text += std::to_string(lineCount);
    if (text.size() > 511) text.resize(511);
    return text;
}

// 64-bit code: an instruction that runs across a start of the function table is withdrawn,
// as the LE walk withdraws one at an object start: its bytes up to the start become data byte
// lines and the walk resumes there, so that data in the code (jump tables) cannot throw the
// listing out of step. Called for a line whose last byte lies at or past NextFunctionStart; true
// when the instruction from buffer index first to index was withdrawn, index is then the last
// byte before the start.
bool RunsAcrossFunctionStart(FlatWalk<ListingKind::Flat64>& w, std::uint32_t first, std::uint32_t& index) {
    const std::uint32_t address = w.s.Decode.Decoder.CurrentAddress;
    while (w.NextFunction != w.FunctionsEnd && *w.NextFunction <= address)
        ++w.NextFunction;
    w.NextFunctionStart = w.NextFunction != w.FunctionsEnd ? *w.NextFunction : UINT32_MAX;
    if (w.NextFunctionStart - address > index - first) return false;
    const std::uint32_t start = w.NextFunctionStart;
    for (std::uint32_t a = address; a < start; ++a)
        WriteDataByteLine(w.s.Listing, w.c.AddressBase64 + a, CodeByte(w.c, first + (a - address)));
    index = first + (start - address) - 1;
    WriteBlankLine(w.s.Listing);
    return true;
}

// 64-bit code: the instructions whose RIP-relative operand may name a text, lea and mov.
bool MayNameText(std::uint8_t opcode) {
    switch (opcode) {
    case 0x88:
    case 0x89:
    case 0x8A:
    case 0x8B:
    case 0x8D:
    case 0xC6:
    case 0xC7:
        return true;
    default:
        return false;
    }
}

// One line start of the walk: the line at index and its annotation lines. Gives the index of
// the next line start.
template <ListingKind Kind>
[[gnu::always_inline]] inline std::uint32_t WalkLine(FlatWalk<Kind>& w, std::uint32_t index) {
    constexpr bool Is64 = FlatWalk<Kind>::Is64;
    WalkRecords& s = w.s;
    // The records as locals: the loop reaches them once per line, around calls the compiler
    // cannot see through.
    DecodeContext& c = w.c;
    DecoderState& d = c.Decoder;
    ListingStore& st = s.Listing;
    WalkState& walk = s.Walk;
    const ImageTables& image = s.Image;
    const HandlerSet& handlers = Handlers<Kind>();

    // Fetch: prefixes, then the byte that is dispatched.
    const std::uint32_t first = index;
    const std::uint32_t previousAddress = d.CurrentAddress;
    const PrefixRun run = DecodePrefixes(c, index, w.CodeBase + walk.SecondObjectShift);
    index = run.OpcodeIndex;
    const std::uint8_t byte = d.OpcodeByte;
    if (byte != 0 || index != first) w.ZeroRun = false;
    if (!run.LineDone) {
        if (walk.SecondObjectShift == 0 && d.CurrentAddress >= w.FirstObjectEnd) {
            walk.SecondObjectShift = SecondObjectShiftOf(image);
            d.CurrentAddress += walk.SecondObjectShift;
        }
        index = byte == 0 ? ZeroByte(w, index) : handlers[byte](c, byte, index);
        // A REX byte leaves the opcode behind it in OpcodeByte.
        if (EndsRoutine(Is64 ? d.OpcodeByte : byte)) {
            walk.BlankAfter = true;
            w.ZeroRun = true;
        }
    }
    EndLine(c); // the line starts at its first prefix byte

    if constexpr (!Is64) {
        if (image.IsLE && LeObjectStarts(w, previousAddress, index)) return index + 1;
    }
    if (walk.SecondObjectShift != 0 && image.HasSecondCodeObject && !w.SecondBannerDone) {
        w.SecondBannerDone = true;
        if (w.Chunk) w.Chunk->BannerLine = st.LineCount;
        WriteBlankLine(st);
        WriteLineF(st, "************************ Start of Code in Object %s **************",
                   image.SecondCodeObjectName.c_str());
        WriteBlankLine(st);
        walk.SecondObjectStartAddress = d.CurrentAddress;
        walk.FirstObjectLastAddress = previousAddress;
    }
    if constexpr (Is64) {
        if (d.CurrentAddress + (index - first) >= w.NextFunctionStart && RunsAcrossFunctionStart(w, first, index)) {
            walk.BlankAfter = w.ZeroRun = false;
            return index + 1;
        }
    }

    bool needBlank = true;
    if constexpr (Is64) {
        // A call or jump through [rip+x] names its slot; a relative one may land on a thunk.
        if (d.RelCallJmp && image.HasImportSection)
            st.ImportRefPending = ImportThunkReference64(s, w.L.Imports, CodeDword(c, index - 3), index);
        if (d.RipRelative && d.IndirectCallJmp && image.HasImportSection)
            st.ImportRefPending =
                d.RipTarget <= UINT32_MAX &&
                ImportSlotReference(walk.NoteText, w.L.Imports, static_cast<std::uint32_t>(d.RipTarget));
        if (d.RipRelative && MayNameText(d.OpcodeByte) && StringRefRoom(s.Strings))
            StringReference(w, d.RipTarget, needBlank);
        d.RelCallJmp = d.IndirectCallJmp = d.RipRelative = 0;
    } else {
        // The last four bytes of the instruction: the call's displacement or the slot's address.
        if (d.RelCallJmp && image.HasImportSection)
            st.ImportRefPending = ImportThunkReference(s, w.L.Imports, CodeDword(c, index - 3), index);
        d.RelCallJmp = 0;
        if (d.AbsoluteMemOperand && d.IndirectCallJmp && image.HasImportSection)
            st.ImportRefPending = ImportSlotReference(walk.NoteText, w.L.Imports, CodeDword(c, index - 3));
        d.AbsoluteMemOperand = d.IndirectCallJmp = 0;
        if (!image.IsLE && d.StringRefCandidate && StringRefRoom(s.Strings))
            StringReference(w, CodeDword(c, index - 3), needBlank);
    }
    d.StringRefCandidate = 0;
    if (image.HasExports) ExportLines(w);
    if (st.ImportRefPending) {
        WriteBlankLine(st);
        WriteLine(st, walk.NoteText);
        WriteSeparatorLine(st);
        st.ImportRefPending = false;
    }
    if (d.CurrentAddress == image.EntryPointAddress && image.EntryPointRva != 0) {
        WriteBlankLine(st);
        st.EntryPointLineKnown = true;
        st.EntryPointLine = st.LineCount;
        if (w.Chunk) w.Chunk->EntryLines.push_back(st.LineCount);
        WriteLine(st, "//******************** Program Entry Point ********");
    }
    w.LastInstructionLine = st.LineCount;
    // The instruction line is laid out in place in the working file's buffer.
    char* line = LineSpace(st);
    const std::string_view text(d.InstructionText, d.InstructionTextLength);
    if constexpr (Is64) {
        PutAddressField64(line, c.AddressBase64 + d.CurrentAddress);
        CommitLine(st, ComposeLineAfterAddress(line, 18, c, first, index, text, TextColumn(Kind)));
    } else {
        PutAddressField32(line, d.CurrentAddress);
        CommitLine(st, ComposeLineAfterAddress(line, 10, c, first, index, text));
    }
    if (walk.BlankAfter) {
        WriteBlankLine(st);
        WriteBlankLine(st);
        walk.BlankAfter = false;
    }
    return index + 1;
}

// The walk in order from index on, with the host told of its progress and of an early stop.
template <ListingKind Kind>
void WalkInOrder(FlatWalk<Kind>& w, Host& host, WalkProgress& progress, std::uint32_t index) {
    ListingStore& st = w.s.Listing;
    WalkState& walk = w.s.Walk;
    while (index < walk.WalkLength) {
        if (ListingNearCapacity(st)) {
            ReportListingFull(st, host, StatusText(w.s, st.LineCount));
            break;
        }
        walk.BlankAfter = false;
        if (!st.WriteOk) {
            ReportWriteFailure(st, host, progress.Percent(IndexWritten(w)));
            break;
        }
        progress.Update(host, index);
        if (st.LineCount > walk.LastProgressLine + 200) {
            walk.LastProgressLine = st.LineCount;
            host.StatusText(StatusText(w.s, st.LineCount));
        }
        index = WalkLine(w, index);
    }
}

template <ListingKind Kind>
std::uint8_t TopFlags(const FlatWalk<Kind>& w) {
    return static_cast<std::uint8_t>((w.ZeroRun ? TopZeroRun : 0) | (w.s.Walk.SecondObjectShift != 0 ? TopShifted : 0) |
                                     (w.SecondBannerDone ? TopBannerDone : 0));
}

// Puts a walk (a chunk's, or the one in order taking over) in the state of line start top.
template <ListingKind Kind>
void EnterState(FlatWalk<Kind>& w, const LineTop& top) {
    w.ZeroRun = (top.Flags & TopZeroRun) != 0;
    w.SecondBannerDone = (top.Flags & TopBannerDone) != 0;
    w.s.Walk.SecondObjectShift = (top.Flags & TopShifted) != 0 ? SecondObjectShiftOf(w.s.Image) : 0;
    w.s.Walk.BlankAfter = false;
    w.c.Decoder.CurrentAddress = top.Address;
    // Any function start at or before the next one will do: the walk moves on past those it has
    // behind it at the first line that reaches one, as it does from the first start on.
    const std::uint32_t address = w.CodeBase + top.Index + w.s.Walk.SecondObjectShift;
    w.NextFunction = std::lower_bound(w.s.Image.FunctionStarts.begin(), w.s.Image.FunctionStarts.end(), address);
    w.NextFunctionStart = w.NextFunction != w.FunctionsEnd ? *w.NextFunction : UINT32_MAX;
}

// A chunk's walk from top's state, into the chunk, until its StopAt, its capacity or, when meet
// is given, a line start that meet's walk has in the same state. Every line start is recorded,
// and the state it stops in last.
template <ListingKind Kind>
void WalkChunkLines(FlatWalk<Kind>& w, WalkChunk& chunk, const LineTop& top, const WalkChunk* meet) {
    EnterState(w, top);
    std::uint32_t index = top.Index;
    std::size_t j = 0;
    for (;;) {
        chunk.Tops.push_back(
            {index, chunk.Listing.LineCount, chunk.Strings.StringRefCount, w.c.Decoder.CurrentAddress, TopFlags(w)});
        if (index >= w.s.Walk.WalkLength || index >= chunk.StopAt || ChunkNearCapacity(chunk)) return;
        if (meet) {
            while (j < meet->Tops.size() && meet->Tops[j].Index < index)
                ++j;
            if (j < meet->Tops.size() && meet->Tops[j].Index == index && meet->Tops[j].Flags == chunk.Tops.back().Flags)
                return;
        }
        w.s.Walk.BlankAfter = false;
        index = WalkLine(w, index);
    }
}

// A chunk's walk reads the code and the tables of the listing's walk and writes only its own
// records; its decoder starts from decode, the listing's walk's as it started, which the thread
// that joins the chunks changes at the end while others may still walk.
template <ListingKind Kind>
bool WalkChunkFrom(const FlatWalk<Kind>& main, const DecodeContext& decode, WalkChunk& chunk, const LineTop& top,
                   const WalkChunk* meet, ChunkStrings strings) {
    WalkRecords& s = main.s;
    const std::uint32_t stopAt = chunk.StopAt;
    if (!PrepareChunk(chunk, s.Listing.Kind, stopAt - std::min(stopAt, top.Index) + 16, strings, s.Strings))
        return false;
    chunk.StopAt = stopAt;
    chunk.Decode = decode;
    chunk.Walk.WalkLength = s.Walk.WalkLength;
    chunk.Walk.SecondObjectStartAddress = chunk.Walk.FirstObjectLastAddress = 0;
    WalkRecords records{s.Input, s.Image, chunk.Decode, chunk.Listing, chunk.Walk, chunk.Strings};
    FlatWalk<Kind> w{records, main.L};
    w.BytesRead = main.BytesRead;
    w.CodeBase = main.CodeBase;
    w.FirstObjectEnd = main.FirstObjectEnd;
    w.FunctionsEnd = main.FunctionsEnd;
    w.Chunk = &chunk;
    WalkChunkLines(w, chunk, top, meet);
    return true;
}

constexpr std::uint32_t DefaultChunkBytes = 64 * 1024;
// Unless a chunk size is asked for, only code of some megabytes is cut: below, the threads'
// start, their fresh memory and the join cost what they save (a program of 1 MB of code lists
// no faster on four cores than on one, with more system time).
constexpr std::uint32_t MinChunkedWalkBytes = 2u << 20;
// A chunk's walk goes on this far past the next chunk's start, where the two walks meet.
constexpr std::uint32_t ChunkOverlap = 256;

// The chunks on their threads: worker threads walk chunk after chunk into a ring of slots, each
// slot free again once the join is done with the chunk in it.
struct ChunkRing {
    std::vector<WalkChunk> Slots;
    std::vector<std::int64_t> Walked; // per slot: the chunk whose walk is done in it, else -1
    std::vector<bool> Failed;
    std::int64_t NextChunk = 0;
    std::int64_t Released = 0; // chunks before this one are joined
    bool StringsFull = false;  // the listing's string reference table has no more room
    bool Cancelled = false;
    std::mutex Mutex;
    std::condition_variable Changed;
};

template <ListingKind Kind>
struct ChunkedWalk {
    FlatWalk<Kind>& Main;
    Host& HostRef;
    WalkProgress& Progress;
    std::vector<std::uint32_t> Starts;
    const DecodeContext StartDecode;
    ChunkRing Ring;
    WalkChunk Bridge;
    std::vector<std::thread> Threads;

    std::uint32_t StopOf(std::size_t i) const {
        const std::uint32_t length = Main.s.Walk.WalkLength;
        return i + 1 < Starts.size() ? static_cast<std::uint32_t>(
                                           std::min<std::uint64_t>(std::uint64_t{Starts[i + 1]} + ChunkOverlap, length))
                                     : length;
    }

    // A guess at the state a chunk starts in: no zero run, and past the first code object's end
    // its addresses shifted and the banner written. The first one starts as the walk does.
    LineTop GuessedTop(std::size_t i) const {
        const ImageTables& image = Main.s.Image;
        const std::uint32_t index = Starts[i];
        const bool shifted = index > image.CodeSize && SecondObjectShiftOf(image) != 0;
        const std::uint8_t flags =
            static_cast<std::uint8_t>(shifted ? TopShifted | (image.HasSecondCodeObject ? TopBannerDone : 0) : 0);
        return {index, 0, 0, i == 0 ? StartDecode.Decoder.CurrentAddress : Main.CodeBase + index, flags};
    }

    void Work() {
        for (;;) {
            std::int64_t i;
            std::size_t slot;
            ChunkStrings strings;
            {
                std::unique_lock lock(Ring.Mutex);
                if (Ring.Cancelled || Ring.NextChunk >= static_cast<std::int64_t>(Starts.size())) return;
                i = Ring.NextChunk++;
                slot = static_cast<std::size_t>(i) % Ring.Slots.size();
                const std::int64_t slots = static_cast<std::int64_t>(Ring.Slots.size());
                Ring.Changed.wait(lock, [&] { return Ring.Cancelled || i < Ring.Released + slots; });
                if (Ring.Cancelled) return;
                strings = Ring.StringsFull ? ChunkStrings::Full : ChunkStrings::Own;
            }
            WalkChunk& chunk = Ring.Slots[slot];
            bool ok = true;
            try {
                chunk.StopAt = StopOf(static_cast<std::size_t>(i));
                ok = WalkChunkFrom(Main, StartDecode, chunk, GuessedTop(static_cast<std::size_t>(i)), nullptr, strings);
            } catch (const std::exception&) {
                ok = false;
            }
            {
                std::lock_guard lock(Ring.Mutex);
                Ring.Walked[slot] = i;
                Ring.Failed[slot] = !ok;
            }
            Ring.Changed.notify_all();
        }
    }

    // Chunk i once walked; null when its walk failed.
    WalkChunk* Wait(std::size_t i) {
        const std::size_t slot = i % Ring.Slots.size();
        std::unique_lock lock(Ring.Mutex);
        Ring.Changed.wait(lock, [&] { return Ring.Walked[slot] == static_cast<std::int64_t>(i); });
        return Ring.Failed[slot] ? nullptr : &Ring.Slots[slot];
    }

    // Chunks before end are done with once no write reads from their text any more.
    void Release(std::size_t end) {
        for (std::int64_t c = Ring.Released; c < static_cast<std::int64_t>(end); ++c)
            WaitForTailWriteFrom(
                Main.s.Listing.WorkingFile,
                Ring.Slots[static_cast<std::size_t>(c) % Ring.Slots.size()].Listing.WorkingFile.Pending);
        {
            std::lock_guard lock(Ring.Mutex);
            Ring.Released = std::max<std::int64_t>(Ring.Released, static_cast<std::int64_t>(end));
        }
        Ring.Changed.notify_all();
    }

    bool Start(unsigned threads) {
        // One slot per thread, three for the join (the chunk it joins, the next one, the one
        // before whose text a write may still read) and one to walk ahead into.
        Ring.Slots = std::vector<WalkChunk>(threads + 4);
        Ring.Walked.assign(Ring.Slots.size(), -1);
        Ring.Failed.assign(Ring.Slots.size(), false);
        for (unsigned t = 0; t < threads; ++t) {
            try {
                Threads.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        return !Threads.empty();
    }

    // The slots go once no thread walks into them and no write reads from them.
    ~ChunkedWalk() {
        {
            std::lock_guard lock(Ring.Mutex);
            Ring.Cancelled = true;
        }
        Ring.Changed.notify_all();
        for (std::thread& t : Threads)
            t.join();
        for (const WalkChunk& chunk : Ring.Slots)
            WaitForTailWriteFrom(Main.s.Listing.WorkingFile, chunk.Listing.WorkingFile.Pending);
        WaitForTailWriteFrom(Main.s.Listing.WorkingFile, Bridge.Listing.WorkingFile.Pending);
    }

    enum class Joined : std::uint8_t { Done, InOrder, Again };

    // Puts the lines of chunk from top first to top end into the listing and tells the host of
    // the line starts among them as the walk in order would. Else resume is where the walk in
    // order takes over (a limit near, a write failed) or where the piece is walked again from
    // the listing's string reference table.
    Joined Join(const WalkChunk& chunk, std::size_t first, std::size_t end, std::uint32_t firstAddress,
                LineTop& resume) {
        WalkRecords& s = Main.s;
        resume = chunk.Tops[first];
        resume.Address = firstAddress;
        switch (PieceFits(s.Listing, s.Strings, chunk, first, end)) {
        case PieceFit::NearLimit:
            return Joined::InOrder;
        case PieceFit::OtherStrings:
            return Joined::Again;
        case PieceFit::Fits:
            break;
        }
        const std::uint32_t baseLine = s.Listing.LineCount;
        const std::size_t stop = AppendPiece(s, chunk, first, end, firstAddress);
        // Only the line starts at which the host hears something are visited: the next one that
        // reaches the progress bar's next index, or that lies more than 200 lines past the last
        // status text.
        const std::uint32_t firstLine = chunk.Tops[first].Line;
        const auto begin = chunk.Tops.begin();
        for (std::size_t t = first; t < stop; ++t) {
            const auto byIndex = std::lower_bound(begin + t, begin + stop, Progress.NextIndex,
                                                  [](const LineTop& top, std::uint64_t v) { return top.Index < v; });
            const std::int64_t lineAfter = std::int64_t{s.Walk.LastProgressLine} + 200 + firstLine - baseLine;
            const auto byLine = std::upper_bound(begin + t, begin + stop, lineAfter,
                                                 [](std::int64_t v, const LineTop& top) { return v < top.Line; });
            t = static_cast<std::size_t>(std::min(byIndex, byLine) - begin);
            if (t >= stop) break;
            const LineTop& top = chunk.Tops[t];
            Progress.Update(HostRef, top.Index);
            const std::uint32_t line = baseLine + (top.Line - firstLine);
            if (line > s.Walk.LastProgressLine + 200) {
                s.Walk.LastProgressLine = line;
                HostRef.StatusText(StatusText(s, line));
            }
        }
        if (stop != end) {
            resume = chunk.Tops[stop];
            return Joined::InOrder;
        }
        if (!StringRefRoom(s.Strings)) {
            std::lock_guard lock(Ring.Mutex);
            Ring.StringsFull = true;
        }
        return Joined::Done;
    }

    // The walk in chunks, joined in order. True when it reached the end; else resume is where the
    // walk in order takes over.
    bool Run(LineTop& resume) {
        WalkRecords& s = Main.s;
        const std::uint32_t length = s.Walk.WalkLength;
        WalkChunk* cur = Wait(0);
        resume = GuessedTop(0);
        if (!cur) return false;
        std::size_t curStart = 0;
        std::uint32_t curAddress = resume.Address;
        std::size_t i = 1;
        for (;;) {
            WalkChunk* next = nullptr;
            if (i < Starts.size()) {
                next = Wait(i);
                if (!next) {
                    resume = cur->Tops[curStart];
                    resume.Address = curAddress;
                    return false;
                }
            }
            std::size_t endTop = 0, nextTop = 0;
            LineTop from;
            if (next && FindMeeting(*cur, curStart, *next, endTop, nextTop)) {
                const Joined joined = Join(*cur, curStart, endTop, curAddress, resume);
                if (joined == Joined::InOrder) return false;
                if (joined == Joined::Done) {
                    if (endTop != curStart) curAddress = cur->Tops[endTop].Address;
                    // cur's slot is freed at the next join: the last write may still read from it.
                    Release(i - 1);
                    cur = next;
                    curStart = nextTop;
                    ++i;
                    continue;
                }
                from = resume;
            } else {
                // No meeting: cur's walk holds up to where it stopped, and this thread walks on
                // from there until it meets next's walk.
                endTop = cur->Tops.size() - 1;
                const Joined joined = Join(*cur, curStart, endTop, curAddress, resume);
                if (joined == Joined::InOrder) return false;
                from = resume;
                if (joined == Joined::Done) {
                    from = cur->Tops[endTop];
                    if (endTop == curStart) from.Address = curAddress;
                    if (from.Index >= length) {
                        s.Decode.Decoder = cur->Decode.Decoder;
                        s.Decode.Decoder.CurrentAddress = from.Address;
                        s.Walk.SecondObjectShift = (from.Flags & TopShifted) != 0 ? SecondObjectShiftOf(s.Image) : 0;
                        return true;
                    }
                }
            }
            Release(i - 1);
            WaitForTailWriteFrom(s.Listing.WorkingFile, Bridge.Listing.WorkingFile.Pending);
            Bridge.StopAt = next ? next->StopAt : length;
            if (!WalkChunkFrom(Main, StartDecode, Bridge, from, next, ChunkStrings::Listing)) {
                resume = from;
                return false;
            }
            cur = &Bridge;
            curStart = 0;
            curAddress = from.Address;
            if (next && !FindMeeting(Bridge, 0, *next, endTop, nextTop)) {
                Release(i + 1);
                ++i;
            }
        }
    }
};

// Code worth the threads: enough of it, and none of the rare cases whose lines depend on what
// came long before or on all the lines made so far, which the walk in order keeps exact. An LE
// image's object starts take back lines already written, and addresses that wrap past 2^32
// would leave the function starts out of order; a listing whose header write failed stops at
// once.
template <ListingKind Kind>
bool WorthChunks(const FlatWalk<Kind>& w, const FlatWalkPlan& plan, std::uint32_t chunkBytes) {
    const WalkRecords& s = w.s;
    const ImageTables& image = s.Image;
    if (plan.Threads < 2 || image.IsLE || s.Listing.LoadedFromProject || !s.Listing.WriteOk) return false;
    if (s.Walk.WalkLength < 2ull * chunkBytes) return false;
    if (plan.ChunkBytes == 0 && s.Walk.WalkLength < MinChunkedWalkBytes) return false;
    if (std::uint64_t{w.CodeBase} + image.CodeSize > UINT32_MAX) return false;
    if (image.HasSecondCodeObject &&
        (image.SecondCodeRva < image.CodeRva + std::uint64_t{image.CodeSize} ||
         std::uint64_t{image.ImageBase} + image.SecondCodeRva + image.SecondCodeSize > UINT32_MAX))
        return false;
    return true;
}

// Walks the code in chunks on several threads where that is worth it; gives the line start
// from which the walk in order goes on (at WalkLength when nothing is left), none when the walk
// in order does it all.
template <ListingKind Kind>
std::optional<LineTop> WalkInChunks(FlatWalk<Kind>& w, Host& host, WalkProgress& progress) {
    const FlatWalkPlan plan = CurrentFlatWalkPlan();
    const std::uint32_t chunkBytes = plan.ChunkBytes != 0 ? plan.ChunkBytes : DefaultChunkBytes;
    if (!WorthChunks(w, plan, chunkBytes)) return std::nullopt;
    LineTop resume;
    ChunkedWalk<Kind> chunks{w, host, progress, {}, w.c, {}, {}, {}};
    const ImageTables& image = w.s.Image;
    for (std::uint64_t g = 0; g < w.s.Walk.WalkLength; g += chunkBytes)
        chunks.Starts.push_back(static_cast<std::uint32_t>(g));
    // The second code object's start begins a chunk of its own.
    if (image.HasSecondCodeObject && image.CodeSize > 0 && image.CodeSize < w.s.Walk.WalkLength &&
        !std::binary_search(chunks.Starts.begin(), chunks.Starts.end(), image.CodeSize))
        chunks.Starts.insert(std::upper_bound(chunks.Starts.begin(), chunks.Starts.end(), image.CodeSize),
                             image.CodeSize);
    if (!chunks.Start(plan.Threads)) return std::nullopt;
    if (chunks.Run(resume)) resume.Index = w.s.Walk.WalkLength;
    return resume;
}

template <ListingKind Kind>
bool WalkFlatCode(WalkRecords& s, Host& host) {
    const WalkLookups lookups = PrepareLookups(s.Image);
    FlatWalk<Kind> w{s, lookups};
    WalkProgress progress;
    StartWalk(w, host, progress);
    const std::optional<LineTop> resume = WalkInChunks(w, host, progress);
    if (!resume) {
        WalkInOrder(w, host, progress, 0);
    } else if (resume->Index < s.Walk.WalkLength) {
        EnterState(w, *resume);
        WalkInOrder(w, host, progress, resume->Index);
    }
    WriteTrailer(s);
    host.ProgressEnd();
    host.WaitCursor(false);
    return true;
}

} // namespace

bool CodeWalk32(WalkRecords& s, Host& host) { return WalkFlatCode<ListingKind::Flat32>(s, host); }

bool CodeWalk64(WalkRecords& s, Host& host) { return WalkFlatCode<ListingKind::Flat64>(s, host); }

} // namespace zorbix
