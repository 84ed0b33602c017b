// The flat code walks, of 32-bit code (PE, LE, raw) and of 64-bit code (PE32+): every byte of
// the code objects decoded in order, one line per instruction, with its annotation lines around
// it. One walk, parameterised by the listing's kind; the 32-bit one keeps its code and speed.
#include <algorithm>
#include <cstring>
#include <string>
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
#include "listing/walk_common.h"

namespace zorbix {

namespace {

template <ListingKind Kind>
struct FlatWalk {
    static constexpr bool Is64 = Kind == ListingKind::Flat64;
    FlatWalk(WalkRecords& state, Host& h)
        : s(state), host(h), c(WalkDecodeContext(state, Is64 ? CodeKind::Code64 : CodeKind::Code32)) {}
    WalkRecords& s;
    Host& host;
    DecodeContext& c;
    std::uint32_t BytesRead = 0;
    bool ZeroRun = false;
    bool SecondBannerDone = false;
    WalkProgress Progress;
    std::uint32_t CodeBase = 0;       // listing address of the first code byte
    std::uint32_t FirstObjectEnd = 0; // listing address just past the first code object
    std::uint32_t LastInstructionLine = UINT32_MAX;
    ImportSlotIndex Imports;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ExportsByAddress; // (address, slot)
    // 64-bit code: the function starts from the next one on, and that one's address (none:
    // UINT32_MAX), against which every line is held in one comparison.
    std::vector<std::uint32_t>::const_iterator NextFunction, FunctionsEnd;
    std::uint32_t NextFunctionStart = UINT32_MAX;
};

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
    if (s.Decode.Decoder.CurrentAddress + 1 == s.Image.EntryPointAddress || (w.ZeroRun && (b1 != 0 || index + 1 >= s.Walk.WalkLength)))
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
            TruncateListing(s.Listing, w.LastInstructionLine != UINT32_MAX ? w.LastInstructionLine : s.Listing.LineCount - 1);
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
    const std::uint32_t p = static_cast<std::uint32_t>(v) - s.Image.DataRva - s.Image.ImageBase + s.Image.DataFileOffset -
                            s.Image.CodeFileOffset;
    if (p >= w.BytesRead || !IsTextByte(s.Input.FileBuffer[p]) || (p > 0 && IsTextByte(s.Input.FileBuffer[p - 1]))) return;
    char quoted[MaxStringChars + 1];
    std::size_t n = 0;
    quoted[n++] = '"';
    for (std::uint32_t q = p; q < w.BytesRead && n <= MaxStringChars && IsTextByte(s.Input.FileBuffer[q]); ++q)
        quoted[n++] = static_cast<char>(s.Input.FileBuffer[q]);
    WriteStringReference(s.Listing, s.Strings, s.Walk.NoteText, "* Possible StringData Ref from Data Obj ->", std::string_view(quoted, n), 40, needBlank);
    if (!needBlank) {
        s.Listing.StringRefPending = true;
        WriteSeparatorLine(s.Listing);
    }
}

template <ListingKind Kind>
void ExportLines(FlatWalk<Kind>& w) {
    WalkRecords& s = w.s;
    auto range = std::equal_range(w.ExportsByAddress.begin(), w.ExportsByAddress.end(),
                                  std::make_pair(s.Decode.Decoder.CurrentAddress, 0u),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    if (range.first == range.second) return;
    WriteBlankLine(s.Listing);
    for (auto it = range.first; it != range.second; ++it) {
        s.Listing.ExportLinePending = true;
        WriteLineF(s.Listing, "Exported fn(): %s - Ord:%04Xh", s.Image.ExportNames[it->second].c_str(), s.Image.ExportOrdinals[it->second]);
        s.Listing.ExportLinePending = false;
    }
}

template <ListingKind Kind>
void PrepareLookups(FlatWalk<Kind>& w) {
    WalkRecords& s = w.s;
    if (s.Image.HasImportSection) w.Imports = BuildImportSlotIndex(s.Image);
    if (!s.Image.HasExports) return;
    const std::uint32_t count = std::min<std::uint32_t>(s.Image.ExportCount, static_cast<std::uint32_t>(s.Image.ExportAddresses.size()));
    for (std::uint32_t i = 0; i < count; ++i) w.ExportsByAddress.emplace_back(s.Image.ExportAddresses[i], i);
    std::stable_sort(w.ExportsByAddress.begin(), w.ExportsByAddress.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

template <ListingKind Kind>
void StartWalk(FlatWalk<Kind>& w) {
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    w.BytesRead = ReadCodeRegion(s.Input, s.Image);
    s.Listing.ReservedLines = TrailerLines;
    s.Walk.WalkLength = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{s.Image.CodeSize} + s.Image.SecondCodeSize, w.BytesRead));
    w.host.WaitCursor(true);
    w.host.ProgressBegin();
    w.host.ProgressSet(1);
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
    PrepareLookups(w);
    w.Progress.Start(s.Walk.WalkLength);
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
    for (int i = 0; i < 100; ++i) WriteLine(s.Listing, " ");
    WriteLine(s.Listing, s.Listing.Kind == ListingKind::Flat64 ? ":FFFFFFFFFFFFFFFF    End Of Listing"
                                                                : ":FFFFFFFF    End Of Listing");
    for (int i = 0; i < 99; ++i) WriteLine(s.Listing, " ");
    s.Listing.LineCount -= 98;
    s.Listing.ListingUnsaved = true;
}

// Put together without a formatted print, which would cost more than the 200 lines between
// two status texts; cut at 511 characters as the print into its buffer was.
template <ListingKind Kind>
std::string StatusText(const FlatWalk<Kind>& w) {
    std::string text = "Disassembling File: ";
    text += w.s.Input.InputTitle.c_str();
    text += " - Processing Line: ";
    text += std::to_string(w.s.Listing.LineCount);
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
    while (w.NextFunction != w.FunctionsEnd && *w.NextFunction <= address) ++w.NextFunction;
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

template <ListingKind Kind>
bool WalkFlatCode(WalkRecords& s, Host& host) {
    constexpr bool Is64 = FlatWalk<Kind>::Is64;
    FlatWalk<Kind> w{s, host};
    StartWalk(w);
    // The records as locals: the loop reaches them once per line, around calls the compiler
    // cannot see through.
    DecodeContext& c = w.c;
    DecoderState& d = c.Decoder;
    ListingStore& st = s.Listing;
    WalkState& walk = s.Walk;
    const ImageTables& image = s.Image;
    const HandlerSet& handlers = Handlers<Kind>();

    std::uint32_t index = 0;
    while (index < walk.WalkLength) {
        if (ListingNearCapacity(st)) {
            ReportListingFull(st, host, StatusText(w));
            break;
        }
        walk.BlankAfter = false;
        if (!st.WriteOk) {
            ReportWriteFailure(st, host, w.Progress.Percent(IndexWritten(w)));
            break;
        }
        w.Progress.Update(host, index);
        if (st.LineCount > walk.LastProgressLine + 200) {
            walk.LastProgressLine = st.LineCount;
            host.StatusText(StatusText(w));
        }

        // Fetch: prefixes, then the byte that is dispatched.
        const std::uint32_t first = index;
        const std::uint32_t previousAddress = d.CurrentAddress;
        const PrefixRun run = DecodePrefixes(c, index, w.CodeBase + walk.SecondObjectShift);
        index = run.OpcodeIndex;
        const std::uint8_t byte = d.OpcodeByte;
        if (byte != 0 || index != first) w.ZeroRun = false;
        if (!run.LineDone) {
            if (walk.SecondObjectShift == 0 && d.CurrentAddress >= w.FirstObjectEnd) {
                walk.SecondObjectShift = image.SecondCodeRva - image.CodeSize - image.CodeRva;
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
            if (image.IsLE && LeObjectStarts(w, previousAddress, index)) {
                ++index;
                continue;
            }
        }
        if (walk.SecondObjectShift != 0 && image.HasSecondCodeObject && !w.SecondBannerDone) {
            w.SecondBannerDone = true;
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
                ++index;
                continue;
            }
        }

        bool needBlank = true;
        if constexpr (Is64) {
            // A call or jump through [rip+x] names its slot; a relative one may land on a thunk.
            if (d.RelCallJmp && image.HasImportSection)
                st.ImportRefPending = ImportThunkReference64(s, w.Imports, CodeDword(c, index - 3), index);
            if (d.RipRelative && d.IndirectCallJmp && image.HasImportSection)
                st.ImportRefPending = d.RipTarget <= UINT32_MAX &&
                                      ImportSlotReference(walk.NoteText, w.Imports, static_cast<std::uint32_t>(d.RipTarget));
            if (d.RipRelative && MayNameText(d.OpcodeByte) && StringRefRoom(s.Strings))
                StringReference(w, d.RipTarget, needBlank);
            d.RelCallJmp = d.IndirectCallJmp = d.RipRelative = 0;
        } else {
            // The last four bytes of the instruction: the call's displacement or the slot's address.
            if (d.RelCallJmp && image.HasImportSection)
                st.ImportRefPending = ImportThunkReference(s, w.Imports, CodeDword(c, index - 3), index);
            d.RelCallJmp = 0;
            if (d.AbsoluteMemOperand && d.IndirectCallJmp && image.HasImportSection)
                st.ImportRefPending = ImportSlotReference(walk.NoteText, w.Imports, CodeDword(c, index - 3));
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
        ++index;
    }

    WriteTrailer(s);
    host.ProgressEnd();
    host.WaitCursor(false);
    return true;
}

} // namespace

bool CodeWalk32(WalkRecords& s, Host& host) {
    return WalkFlatCode<ListingKind::Flat32>(s, host);
}

bool CodeWalk64(WalkRecords& s, Host& host) {
    return WalkFlatCode<ListingKind::Flat64>(s, host);
}

} // namespace zorbix
