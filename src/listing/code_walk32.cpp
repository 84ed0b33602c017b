// The 32-bit code walk: every byte of the code objects decoded in order, one line per
// instruction, with its annotation lines around it.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analysis/le_reader.h"
#include "base/hex_text.h"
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

struct Walk32 {
    Walk32(WalkRecords& state, Host& h)
        : s(state), host(h), c(WalkDecodeContext(state, CodeKind::Code32)) {}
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
};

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
std::uint32_t ZeroByte(Walk32& w, std::uint32_t index) {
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
    return DecodeSet32[0](w.c, 0, index);
}

// LE objects: a banner at each object's start, and an instruction that ran across an object
// start withdrawn in favour of data byte lines. True when the current instruction is dropped
// and the walk resumes at index + 1.
bool LeObjectStarts(Walk32& w, std::uint32_t previousAddress, std::uint32_t& index) {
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
            for (std::uint32_t a = previousAddress; a < start; ++a) {
                const std::uint8_t b = CodeByte(w.c, a - base);
                WriteLineF(s.Listing, ":%08X %02X                      db %01X", a, b, b);
            }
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

void StringReference(Walk32& w, std::uint32_t index, bool& needBlank) {
    WalkRecords& s = w.s;
    s.Decode.Decoder.StringRefCandidate = 0;
    const std::uint32_t v = CodeDword(w.c, index - 3);
    const std::uint64_t low = std::uint64_t{s.Image.ImageBase} + s.Image.DataRva;
    if (v < low || v >= low + s.Image.DataSize) return;
    const std::uint32_t p = v - s.Image.DataRva - s.Image.ImageBase + s.Image.DataFileOffset - s.Image.CodeFileOffset;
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

void ExportLines(Walk32& w) {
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

void PrepareLookups(Walk32& w) {
    WalkRecords& s = w.s;
    if (s.Image.HasImportSection) w.Imports = BuildImportSlotIndex(s.Image);
    if (!s.Image.HasExports) return;
    const std::uint32_t count = std::min<std::uint32_t>(s.Image.ExportCount, static_cast<std::uint32_t>(s.Image.ExportAddresses.size()));
    for (std::uint32_t i = 0; i < count; ++i) w.ExportsByAddress.emplace_back(s.Image.ExportAddresses[i], i);
    std::stable_sort(w.ExportsByAddress.begin(), w.ExportsByAddress.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void StartWalk(Walk32& w) {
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
    s.Walk.CodeLocationAddress = s.Walk.CodeStartAddress = s.Image.ImageBase + s.Image.CodeRva;
    w.CodeBase = s.Image.ImageBase + s.Image.CodeRva;
    w.FirstObjectEnd = w.CodeBase + s.Image.CodeSize;
    PrepareLookups(w);
    w.Progress.Start(s.Walk.WalkLength);
}

// After a failed write: the lines the file does not hold leave the listing, and the walk counts
// as far as the last instruction line that is there.
std::uint32_t IndexWritten(Walk32& w) {
    WalkRecords& s = w.s;
    const std::string field = LastAddressField(s.Listing, DropLostLines(s.Listing), 9);
    if (field.empty()) return 0;
    bool error = false;
    const std::uint32_t address = HexTextToNumber(field.substr(1), error);
    const bool second = s.Walk.SecondObjectStartAddress != 0 && address >= s.Walk.SecondObjectStartAddress;
    return address - w.CodeBase - (second ? s.Walk.SecondObjectShift : 0);
}

void WriteTrailer(WalkRecords& s) {
    s.Listing.ReservedLines = 0;
    for (int i = 0; i < 100; ++i) WriteLine(s.Listing, " ");
    WriteLine(s.Listing, ":FFFFFFFF    End Of Listing");
    for (int i = 0; i < 99; ++i) WriteLine(s.Listing, " ");
    s.Listing.LineCount -= 98;
    s.Listing.ListingUnsaved = true;
}

// Put together without a formatted print, which would cost more than the 200 lines between
// two status texts; cut at 511 characters as the print into its buffer was.
std::string StatusText(const Walk32& w) {
    std::string text = "Disassembling File: ";
    text += w.s.Input.InputTitle.c_str();
    text += " - Processing Line: ";
    text += std::to_string(w.s.Listing.LineCount);
    if (text.size() > 511) text.resize(511);
    return text;
}

} // namespace

bool CodeWalk32(WalkRecords& s, Host& host) {
    Walk32 w{s, host};
    StartWalk(w);
    // The records as locals: the loop reaches them once per line, around calls the compiler
    // cannot see through.
    DecodeContext& c = w.c;
    DecoderState& d = c.Decoder;
    ListingStore& st = s.Listing;
    WalkState& walk = s.Walk;
    const ImageTables& image = s.Image;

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
            index = byte == 0 ? ZeroByte(w, index) : DecodeSet32[byte](c, byte, index);
            if (EndsRoutine(byte)) {
                walk.BlankAfter = true;
                w.ZeroRun = true;
            }
        }
        EndLine(c); // the line starts at its first prefix byte

        if (image.IsLE && LeObjectStarts(w, previousAddress, index)) {
            ++index;
            continue;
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

        // The last four bytes of the instruction: the call's displacement or the slot's address.
        if (d.RelCallJmp && image.HasImportSection)
            st.ImportRefPending = ImportThunkReference(s, w.Imports, CodeDword(c, index - 3), index);
        d.RelCallJmp = 0;
        if (d.AbsoluteMemOperand && d.IndirectCallJmp && image.HasImportSection)
            st.ImportRefPending = ImportSlotReference(walk.NoteText, w.Imports, CodeDword(c, index - 3));
        d.AbsoluteMemOperand = d.IndirectCallJmp = 0;

        bool needBlank = true;
        if (!image.IsLE && d.StringRefCandidate && StringRefRoom(s.Strings)) StringReference(w, index, needBlank);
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
        PutAddressField32(line, d.CurrentAddress);
        const std::string_view text(d.InstructionText, d.InstructionTextLength);
        CommitLine(st, ComposeLineAfterAddress(line, 10, c, first, index, text));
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

} // namespace zorbix
