// The 32-bit code walk: every byte of the code objects decoded in order, one line per
// instruction, with its annotation lines around it.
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

struct Walk32 {
    Walk32(DisassemblyState& state, Host& h)
        : s(state), host(h), c(WalkDecodeContext(state, CodeKind::Code32)) {}
    DisassemblyState& s;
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
    DisassemblyState& s = w.s;
    const std::uint8_t b1 = CodeByte(w.c, index + 1), b2 = CodeByte(w.c, index + 2), b3 = CodeByte(w.c, index + 3);
    if (s.Decode.Decoder.CurrentAddress + 1 == s.EntryPointAddress || (w.ZeroRun && (b1 != 0 || index + 1 >= s.WalkLength)))
        return ZeroFillerLine(s, index, 1);
    if (w.ZeroRun && b2 != 0) return ZeroFillerLine(s, index, 2);
    if (b1 != 0 || b2 != 0) w.ZeroRun = false;
    if (b1 == 0x55 && b2 == 0x8B && b3 == 0xEC) return ZeroFillerLine(s, index, 1);
    if ((b1 == 0 && b2 == 0) || w.ZeroRun) {
        w.ZeroRun = true;
        return ZeroRunLine(s, w.c, index);
    }
    return DecodeSet32[0](w.c, 0, index);
}

// LE objects: a banner at each object's start, and an instruction that ran across an object
// start withdrawn in favour of data byte lines. True when the current instruction is dropped
// and the walk resumes at index + 1.
bool LeObjectStarts(Walk32& w, std::uint32_t previousAddress, std::uint32_t& index) {
    DisassemblyState& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    const std::uint32_t objects = std::min<std::uint32_t>(s.LeObjectCount, MaxLeObjects);
    for (std::uint32_t i = 0; i < objects; ++i) {
        const std::uint32_t start = s.LeObjectDataOffset[i];
        if (d.CurrentAddress > start && !s.LeObjectBannerDone[i]) {
            // The previous instruction's line and the blank lines after it leave the listing
            // and the working file alike.
            TruncateListing(s, w.LastInstructionLine != UINT32_MAX ? w.LastInstructionLine : s.LineCount - 1);
            w.LastInstructionLine = UINT32_MAX;
            d.CurrentAddress = previousAddress;
            for (std::uint32_t a = previousAddress; a < start; ++a) {
                const std::uint8_t b = CodeByte(w.c, a);
                WriteLineF(s, ":%08X %02X                      db %01X", a, b, b);
            }
            index = start - 1;
            WriteBlankLine(s);
            return true;
        }
        if (d.CurrentAddress == start) {
            s.LeObjectBannerDone[i] = true;
            WriteBlankLine(s);
            WriteLineF(s, "************************ Start of Code in Object%02lu: %s **************",
                       static_cast<unsigned long>(i + 1), LeObjectName(s, i).c_str());
            WriteBlankLine(s);
        }
    }
    return false;
}

void StringReference(Walk32& w, std::uint32_t index, bool& needBlank) {
    DisassemblyState& s = w.s;
    s.Decode.Decoder.StringRefCandidate = 0;
    const std::uint32_t v = CodeDword(w.c, index - 3);
    const std::uint64_t low = std::uint64_t{s.ImageBase} + s.DataRva;
    if (v < low || v >= low + s.DataSize) return;
    const std::uint32_t p = v - s.DataRva - s.ImageBase + s.DataFileOffset - s.CodeFileOffset;
    if (p >= w.BytesRead || !IsTextByte(s.FileBuffer[p]) || (p > 0 && IsTextByte(s.FileBuffer[p - 1]))) return;
    char quoted[MaxStringChars + 1];
    std::size_t n = 0;
    quoted[n++] = '"';
    for (std::uint32_t q = p; q < w.BytesRead && n <= MaxStringChars && IsTextByte(s.FileBuffer[q]); ++q)
        quoted[n++] = static_cast<char>(s.FileBuffer[q]);
    WriteStringReference(s, "* Possible StringData Ref from Data Obj ->", std::string_view(quoted, n), 40, needBlank);
    if (!needBlank) {
        s.StringRefPending = true;
        WriteSeparatorLine(s);
    }
}

void ExportLines(Walk32& w) {
    DisassemblyState& s = w.s;
    auto range = std::equal_range(w.ExportsByAddress.begin(), w.ExportsByAddress.end(),
                                  std::make_pair(s.Decode.Decoder.CurrentAddress, 0u),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    if (range.first == range.second) return;
    WriteBlankLine(s);
    for (auto it = range.first; it != range.second; ++it) {
        s.ExportLinePending = true;
        WriteLineF(s, "Exported fn(): %s - Ord:%04Xh", s.ExportNames[it->second].c_str(), s.ExportOrdinals[it->second]);
        s.ExportLinePending = false;
    }
}

void PrepareLookups(Walk32& w) {
    DisassemblyState& s = w.s;
    if (s.HasImportSection) w.Imports = BuildImportSlotIndex(s);
    if (!s.HasExports) return;
    const std::uint32_t count = std::min<std::uint32_t>(s.ExportCount, static_cast<std::uint32_t>(s.ExportAddresses.size()));
    for (std::uint32_t i = 0; i < count; ++i) w.ExportsByAddress.emplace_back(s.ExportAddresses[i], i);
    std::stable_sort(w.ExportsByAddress.begin(), w.ExportsByAddress.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void StartWalk(Walk32& w) {
    DisassemblyState& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    w.BytesRead = ReadCodeRegion(s);
    s.WalkLength = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{s.CodeSize} + s.SecondCodeSize, w.BytesRead));
    w.host.WaitCursor(true);
    w.host.ProgressBegin();
    w.host.ProgressSet(1);
    s.SecondObjectShift = 0;
    s.EntryPointLineKnown = false;
    d.RelCallJmp = d.StringRefCandidate = d.StringRefCandidate16 = 0;
    d.OperandSizeToggle = d.AddressSizeToggle = d.SegmentPrefixSeen = 0;
    s.StringRefPending = s.ImportRefPending = s.ExportLinePending = false;
    s.StringRefCount = 0;
    s.StringPoolUsed = 0;
    s.SecondObjectStartAddress = s.FirstObjectLastAddress = 0;
    d.CodeBufferBase = 0;
    s.CodeLocationAddress = s.CodeStartAddress = s.ImageBase + s.CodeRva;
    w.CodeBase = s.ImageBase + s.CodeRva;
    w.FirstObjectEnd = w.CodeBase + s.CodeSize;
    PrepareLookups(w);
    w.Progress.Start(s.WalkLength);
}

void WriteTrailer(DisassemblyState& s) {
    for (int i = 0; i < 100; ++i) WriteLine(s, " ");
    WriteLine(s, ":FFFFFFFF    End Of Listing");
    for (int i = 0; i < 99; ++i) WriteLine(s, " ");
    s.LineCount -= 98;
    s.ListingUnsaved = true;
}

// Put together without a formatted print, which would cost more than the 200 lines between
// two status texts; cut at 511 characters as the print into its buffer was.
std::string StatusText(const Walk32& w) {
    std::string text = "Disassembling File: ";
    text += w.s.InputTitle.c_str();
    text += " - Processing Line: ";
    text += std::to_string(w.s.LineCount);
    if (text.size() > 511) text.resize(511);
    return text;
}

} // namespace

bool CodeWalk32(DisassemblyState& s, Host& host) {
    Walk32 w{s, host};
    DecoderState& d = s.Decode.Decoder;
    StartWalk(w);

    std::uint32_t index = 0;
    while (index < s.WalkLength) {
        if (ListingNearCapacity(s)) {
            ReportListingFull(s, host, StatusText(w));
            break;
        }
        s.BlankAfter = false;
        if (!s.WriteOk) {
            ReportWriteFailure(s, host, w.Progress.Percent(index));
            break;
        }
        w.Progress.Update(host, index);
        if (s.LineCount > s.LastProgressLine + 200) {
            s.LastProgressLine = s.LineCount;
            host.StatusText(StatusText(w));
        }

        // Fetch: prefixes, then the byte that is dispatched.
        const std::uint32_t first = index;
        const std::uint32_t previousAddress = d.CurrentAddress;
        const PrefixRun run = DecodePrefixes(w.c, index, w.CodeBase + s.SecondObjectShift);
        index = run.OpcodeIndex;
        const std::uint8_t byte = d.OpcodeByte;
        if (byte != 0 || index != first) w.ZeroRun = false;
        if (!run.LineDone) {
            if (s.SecondObjectShift == 0 && d.CurrentAddress >= w.FirstObjectEnd) {
                s.SecondObjectShift = s.SecondCodeRva - s.CodeSize - s.CodeRva;
                d.CurrentAddress += s.SecondObjectShift;
            }
            index = byte == 0 ? ZeroByte(w, index) : DecodeSet32[byte](w.c, byte, index);
            if (EndsRoutine(byte)) {
                s.BlankAfter = true;
                w.ZeroRun = true;
            }
        }
        EndLine(w.c); // the line starts at its first prefix byte

        if (s.IsLE && LeObjectStarts(w, previousAddress, index)) {
            ++index;
            continue;
        }
        if (s.SecondObjectShift != 0 && s.HasSecondCodeObject && !w.SecondBannerDone) {
            w.SecondBannerDone = true;
            WriteBlankLine(s);
            WriteLineF(s, "************************ Start of Code in Object %s **************",
                       s.SecondCodeObjectName.c_str());
            WriteBlankLine(s);
            s.SecondObjectStartAddress = d.CurrentAddress;
            s.FirstObjectLastAddress = previousAddress;
        }

        // The last four bytes of the instruction: the call's displacement or the slot's address.
        if (d.RelCallJmp && s.HasImportSection)
            s.ImportRefPending = ImportThunkReference(s, w.c, w.Imports, CodeDword(w.c, index - 3), index);
        d.RelCallJmp = 0;
        if (d.AbsoluteMemOperand && d.IndirectCallJmp && s.HasImportSection)
            s.ImportRefPending = ImportSlotReference(s, w.Imports, CodeDword(w.c, index - 3));
        d.AbsoluteMemOperand = d.IndirectCallJmp = 0;

        bool needBlank = true;
        if (!s.IsLE && d.StringRefCandidate && StringRefRoom(s)) StringReference(w, index, needBlank);
        d.StringRefCandidate = 0;
        if (s.HasExports) ExportLines(w);
        if (s.ImportRefPending) {
            WriteBlankLine(s);
            WriteLine(s, s.NoteText);
            WriteSeparatorLine(s);
            s.ImportRefPending = false;
        }
        if (d.CurrentAddress == s.EntryPointAddress && s.EntryPointRva != 0) {
            WriteBlankLine(s);
            s.EntryPointLineKnown = true;
            s.EntryPointLine = s.LineCount;
            WriteLine(s, "//******************** Program Entry Point ********");
        }
        w.LastInstructionLine = s.LineCount;
        // The instruction line is laid out in place in the working file's buffer.
        char* line = LineSpace(s);
        PutAddressField32(line, d.CurrentAddress);
        const std::string_view text(d.InstructionText, d.InstructionTextLength);
        CommitLine(s, ComposeLineAfterAddress(line, 10, w.c, first, index, text));
        if (s.BlankAfter) {
            WriteBlankLine(s);
            WriteBlankLine(s);
            s.BlankAfter = false;
        }
        ++index;
    }

    WriteTrailer(s);
    host.ProgressEnd();
    host.WaitCursor(false);
    return true;
}

} // namespace zorbix
