// The 16-bit code walk: NE code segments (with their relocation records and the imported
// functions they reveal, segment_fixups.h) and raw binaries taken as 16-bit code, one line per
// instruction.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "analysis/detect.h"
#include "analysis/ne_reader.h"
#include "decoder/code_bytes.h"
#include "decoder/decoder.h"
#include "decoder/text.h"
#include "listing/code_walk.h"
#include "listing/listing_store.h"
#include "listing/segment_fixups.h"
#include "listing/string_refs.h"
#include "listing/walk_common.h"

namespace zorbix {

namespace {

// Must equal the constant of the same name in the fixup code, which checks offsets against its own
// copy before it indexes the map allocated here.
constexpr std::uint32_t FixupMapEntries = 65535;

// A segment as the walk needs it, whatever the file's format. BufferBase is where it starts in the
// code buffer. Raw binaries leave Flags at 0, which makes their segments code without relocation
// records.
struct Segment16 {
    std::uint32_t Length = 0;
    std::uint16_t Flags = 0;
    std::uint32_t BufferBase = 0;
};

// The state of one walk over all the segments. Fixups holds a reference to Finds in the same
// object, so a Walk16 must not be copied or moved: the copy's Fixups would still write to the
// first one's Finds.
struct Walk16 {
    Walk16(WalkRecords& state, Host& h, const std::vector<std::string>& moduleFolders)
        : s(state), host(h),
          c(WalkDecodeContext(state, CodeKind::Code16)), Fixups{state.Image, state.Walk, Finds, moduleFolders, {}} {}
    WalkRecords& s;
    Host& host;
    DecodeContext& c;
    SegmentWalkFinds Finds;
    SegmentFixups Fixups;
    std::uint32_t BytesRead = 0;
    std::uint32_t Segment = 0;         // 1-based number of the segment being walked
    std::uint32_t LastCodeSegment = 0; // of the status text
    // Set while 00 bytes count as filler: after a return or an unconditional jump, and inside a
    // run of zeros. Another opcode clears it, so that a later 00 can be decoded as an instruction
    // again.
    bool ZeroRun = false;
    WalkProgress Progress;
    // Per segment, the (offset, ordinal) of its entries; per ordinal, its export slots.
    std::vector<std::vector<std::pair<std::uint16_t, std::uint16_t>>> EntriesBySegment;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> ExportsByOrdinal;
    // The instruction line being built, with one byte more than the longest line for the closing
    // zero. It is kept here so that a relocation can rewrite its end before it is written.
    char Line[MaxLineLength + 1] = {};
    std::size_t LineLength = 0;
};

std::vector<Segment16> BuildSegments(const ImageTables& image) {
    std::vector<Segment16> segments;
    if (image.Is16BitBinary) {
        for (std::uint32_t n = 1; n <= RawSegmentCount(image.RawImageSize); ++n) {
            // RawSegmentOf gives an optional; it is dereferenced unchecked because n stays within
            // the count for the same image size.
            const RawSegment raw = *RawSegmentOf(image.RawImageSize, n);
            segments.push_back({.Length = raw.Length, .BufferBase = raw.Start});
        }
        return segments;
    }
    // The object table holds each segment's position and length already cut to the file.
    const std::uint32_t count = std::min<std::uint32_t>(image.NeSegmentCount, MaxObjects);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Entry i describes segment i + 1 in both tables. The file position becomes a buffer
        // position by taking off CodeFileOffset: 0x600 in the file with the code from 0x400 gives
        // 0x200.
        const ObjectEntry& o = image.ObjectTable[i];
        segments.push_back({.Length = o.RawSize,
                            .Flags = image.SegmentTable[i].Flags,
                            .BufferBase = o.RawOffset - image.CodeFileOffset});
    }
    return segments;
}

void SetText(DecoderState& d, const std::string& text) {
    TextOut out(d);
    out.Put(text);
    out.Finish();
}

// A fixup data word: two bytes that the loader fills with an imported address.
bool FixupDataLine(Walk16& w, std::uint32_t& index) {
    WalkRecords& s = w.s;
    // A record on the first byte of a line marks data, since the fixup of an instruction's operand
    // lies past its opcode.
    const std::optional<std::string> text = FixupDataText(w.Fixups, index + s.Image.CodeRva);
    if (!text) return false;
    // No instruction is decoded for this line, so the address that the line and its annotations
    // use is set by hand.
    s.Decode.Decoder.CurrentAddress = index + s.Image.CodeRva;
    SetText(s.Decode.Decoder, *text);
    s.Listing.ImportRefPending = true;
    // Like the decoders, this leaves index at the last byte used, the second of the word;
    // WalkLine16 then steps to the next line.
    index += 1;
    return true;
}

// The returns and the unconditional jumps: blank lines follow, and zero bytes after them are
// filler.
bool EndsRoutine16(std::uint8_t opcode) {
    // The opcode byte alone decides. Indirect jumps are left out because their opcode, FF, also
    // serves calls, pushes and increments.
    switch (opcode) {
    case 0xC2:
    case 0xC3:
    case 0xCA:
    case 0xCB:
    case 0xCF:
    case 0xE9:
    case 0xEA:
    case 0xEB:
        return true;
    default:
        return false;
    }
}

// Slot 0 of the entry tables holds the program's entry point, not an exported ordinal.
bool InEntrySegment(const Walk16& w) { return w.s.Image.IsNE && w.Segment == w.s.Image.EntrySegment[0]; }

// The 00 byte of 16-bit code. Returns the last index.
std::uint32_t ZeroByte16(Walk16& w, std::uint32_t index) {
    // Chooses between filler and an instruction, as 00 is also the opcode of a byte add. The tests
    // go from the strongest sign to the weakest and their order matters: the later ones rely on
    // what the earlier ones have ruled out.
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    const std::uint8_t b1 = CodeByte(w.c, index + 1), b2 = CodeByte(w.c, index + 2), b3 = CodeByte(w.c, index + 3);
    // Near the segment's start 1 stands for the bytes before, a value that matches none of the
    // tests for 0 and 0xFF below.
    const std::uint8_t p1 = index > 2 ? CodeByte(w.c, index - 1) : 1, p2 = index > 2 ? CodeByte(w.c, index - 2) : 1;
    // The next byte is the entry point. A longer line would swallow it, so this one takes a single
    // byte.
    if (w.Segment == s.Image.EntrySegment[0] && ((d.CurrentAddress + 1) & 0xFFFF) == s.Image.EntryOffset[0])
        return ZeroFillerLine(s.Walk, w.c, index, 1);
    // After a size prefix the 00 is the opcode of a prefixed instruction and cannot be filler.
    if (d.OperandSizeToggle || d.AddressSizeToggle) {
        w.ZeroRun = false;
        return DecodeSet16[0](w.c, 0, index);
    }
    if ((p1 == 0xFF && p2 == 0xFF) || (index > 2 && p1 == 0 && b1 == 0x8C) ||
        (w.ZeroRun && (b1 != 0 || index + 1 >= s.Walk.WalkLength)))
        return ZeroFillerLine(s.Walk, w.c, index, 1);
    // In a run the test above has already taken the case of a nonzero next byte, so b1 is 0 here.
    // With 00 00 55 both zeros go on one line and decoding resumes at 55.
    if (w.ZeroRun && b2 != 0) return ZeroFillerLine(s.Walk, w.c, index, 2);
    if (b1 != 0 || b2 != 0) w.ZeroRun = false;
    // 55 8B EC is push bp, mov bp,sp, and 8C D8 is mov ax,ds: both commonly open a routine.
    // Decoding the 00 as an add would take their first byte as its operand.
    if ((b1 == 0x55 && b2 == 0x8B && b3 == 0xEC) || (b1 == 0x8C && b2 == 0xD8))
        return ZeroFillerLine(s.Walk, w.c, index, 1);
    // Three zeros in a row start a run even where no return or jump came before.
    if ((b1 == 0 && b2 == 0) || w.ZeroRun) {
        w.ZeroRun = true;
        return ZeroRunLine(s.Walk, w.c, index);
    }
    return DecodeSet16[0](w.c, 0, index);
}

// An instruction that runs into the entry point is cut back to the bytes before it.
void CutBackAtEntry(Walk16& w, std::uint32_t first, std::uint32_t& index) {
    WalkRecords& s = w.s;
    if (!InEntrySegment(w) || s.Listing.EntryPointLineKnown) return;
    const std::uint32_t start = first + s.Image.CodeRva;
    // k is the number of bytes before the entry point. For a line of 4 bytes at 0x00FE and an
    // entry at 0x0100, k is 2: two bytes are written as data, index becomes first + 1, and the
    // next line starts at the entry.
    for (std::uint32_t k = 1; k <= index - first; ++k) {
        if (((start + k) & 0xFFFF) != s.Image.EntryOffset[0]) continue;
        TextOut out(s.Decode.Decoder);
        out.Put("db ");
        for (std::uint32_t i = 0; i < k; ++i) {
            out.Hex2(CodeByte(w.c, first + i));
            out.Put(' ');
        }
        out.Finish();
        index = first + k - 1;
        // These marks came from the instruction just dropped. Left set, they would annotate the
        // data line with references it does not have.
        s.Listing.StringRefPending = s.Listing.ImportRefPending = s.Listing.ExportLinePending = false;
        s.Decode.Decoder.StringRefCandidate16 = 0;
        s.Decode.Decoder.WordOperandFixupCandidate = 0;
        return;
    }
}

// Replaces the operand value at the end of the line by what a relocation puts there.
void RelocateOperand(Walk16& w, std::uint32_t opcodeOffset, std::uint32_t lastOffset) {
    w.s.Decode.Decoder.WordOperandFixupCandidate = 0;
    const std::optional<RelocatedText> relocated = RelocatedOperand(w.Fixups, w.c, opcodeOffset, lastOffset);
    // A line shorter than the part to cut stays as it is; the subtraction below would otherwise
    // wrap.
    if (!relocated || w.LineLength < relocated->Cut) return;
    w.LineLength -= relocated->Cut;
    const std::size_t add = std::min(relocated->Text.size(), MaxLineLength - w.LineLength);
    std::memcpy(w.Line + w.LineLength, relocated->Text.data(), add);
    w.LineLength += add;
    w.Line[w.LineLength] = 0;
    // Besides marking the line, this keeps the caller from looking for a string at the operand's
    // old value.
    if (relocated->ImportReference) w.s.Listing.ImportRefPending = true;
}

// The text at buffer index p, for a reference: its opening quote and the bytes of 32 to 125
// from p on, at most 391, while the segment offset v + position stays within limit.
std::string ReferencedText(const Walk16& w, std::uint32_t p, std::uint32_t v, std::uint32_t limit, bool com) {
    const std::uint8_t* buffer = w.s.Input.CodeRegion.Data();
    if (p >= w.BytesRead || !IsTextByte(buffer[p])) return {};
    // A text byte just before p means that p points into the middle of a text, which is not taken
    // as a reference. In a COM program '$' ends a string, so a new one may begin right after it.
    if (p > 0 && IsTextByte(buffer[p - 1]) && !(com && buffer[p - 1] == '$')) return {};
    std::string quoted = "\"";
    for (std::uint32_t k = 0; p + k < w.BytesRead && quoted.size() <= MaxStringChars; ++k) {
        const std::uint8_t b = buffer[p + k];
        // The sum is made in 64 bits so that it cannot wrap past the limit.
        if (!IsTextByte(b) || std::uint64_t{v} + k > limit || (com && b == '$')) break;
        quoted += static_cast<char>(b);
    }
    return quoted;
}

void StringReferences16(Walk16& w, std::uint32_t index) {
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    d.StringRefCandidate16 = 0;
    // The operand is the instruction's last two bytes, and index is the last of them. The caller
    // therefore makes sure that index is not 0.
    const std::uint32_t v = CodeWord(w.c, index - 1);
    bool needBlank = true;
    char prefix[64];
    if (s.Image.IsNE || s.Image.IsComFile) {
        const std::uint32_t count =
            s.Image.IsComFile ? 1 : std::min<std::uint32_t>(s.Image.DataSegmentCount, MaxObjects);
        // The value alone does not tell which data segment it refers to, so each listed one is
        // tried, and one instruction can get several references.
        for (std::uint32_t i = 0; i < count && StringRefRoom(s.Strings); ++i) {
            const std::uint32_t number = s.Image.IsComFile ? 1 : s.Image.DataSegmentNumbers[i];
            if (number == 0 || number > MaxObjects) continue;
            const ObjectEntry& seg = s.Image.ObjectTable[number - 1];
            if (v < s.Image.DataRva || v >= seg.RawSize) continue;
            std::uint32_t p = v + seg.RawOffset - s.Image.CodeFileOffset;
            // A COM program is loaded at 100h, so its offsets count from there while the buffer
            // starts with the file's first byte. The comparison keeps smaller values from
            // wrapping.
            if (s.Image.IsComFile && p >= ComLoadAddress) p -= ComLoadAddress;
            const std::string text = ReferencedText(w, p, v, seg.RawSize, s.Image.IsComFile);
            if (text.empty()) continue;
            std::snprintf(prefix, sizeof prefix, "* Possible StringData Ref from Data Seg %03u ->", number);
            WriteStringReference(s.Listing, s.Strings, s.Walk.NoteText, prefix, text, 44, needBlank);
        }
    }
    if (s.Image.IsNE && StringRefRoom(s.Strings) && w.Segment <= MaxObjects) {
        const ObjectEntry& seg = s.Image.ObjectTable[w.Segment - 1];
        if (v >= s.Image.DataRva && v < seg.RawSize) {
            const std::string text =
                ReferencedText(w, v + seg.RawOffset - s.Image.CodeFileOffset, v, seg.RawSize, false);
            // The size counts the opening quote, so a text in the code segment needs four
            // characters. In the data segments above, one is enough.
            if (text.size() >= 5) {
                std::snprintf(prefix, sizeof prefix, "* Possible StringData Ref from Code Seg %03u ->", w.Segment);
                WriteStringReference(s.Listing, s.Strings, s.Walk.NoteText, prefix, text, 44, needBlank);
            }
        }
    }
    // Still true means that no reference was written, and then no separator is due either.
    if (!needBlank) {
        s.Listing.StringRefPending = true;
        WriteSeparatorLine(s.Listing);
    }
}

void ExportLines16(Walk16& w, std::uint32_t offset) {
    WalkRecords& s = w.s;
    if (w.Segment >= w.EntriesBySegment.size()) return;
    const auto& entries = w.EntriesBySegment[w.Segment];
    // The comparison looks at the offset alone, so the range holds all the ordinals that share
    // this address; the 0 paired with it has no effect.
    auto range = std::equal_range(entries.begin(), entries.end(),
                                  std::make_pair(static_cast<std::uint16_t>(offset), std::uint16_t{0}),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    if (range.first == range.second) return;
    // The export lines carry no import mark; the instruction after them keeps its own.
    const bool importReference = s.Listing.ImportRefPending;
    WriteBlankLine(s.Listing);
    for (auto e = range.first; e != range.second; ++e) {
        const std::uint16_t o = e->second;
        // One ordinal can have several names, and each gets its own line.
        auto exports = std::equal_range(w.ExportsByOrdinal.begin(), w.ExportsByOrdinal.end(), std::make_pair(o, 0u),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto x = exports.first; x != exports.second; ++x) {
            s.Listing.ImportRefPending = false;
            s.Listing.ExportLinePending = true;
            WriteLineF(s.Listing, "Exported fn(): %s - Ord:%04Xh", s.Image.ExportNames[x->second].c_str(), o);
        }
    }
    s.Listing.ExportLinePending = false;
    s.Listing.ImportRefPending = importReference;
}

void PrepareExports(Walk16& w) {
    WalkRecords& s = w.s;
    if (!s.Image.HasExports) return;
    // Segments count from 1, hence the extra list. Entries with segment 0 land in list 0, which
    // the walk does not read.
    w.EntriesBySegment.assign(MaxObjects + 1, {});
    const std::uint32_t highest = std::min<std::uint32_t>(s.Image.HighestExportOrdinal, MaxNeEntries - 1);
    for (std::uint32_t o = 0; o <= highest; ++o)
        if (s.Image.EntrySegment[o] <= MaxObjects)
            w.EntriesBySegment[s.Image.EntrySegment[o]].emplace_back(s.Image.EntryOffset[o],
                                                                     static_cast<std::uint16_t>(o));
    // The entries were added by ascending ordinal, and a stable sort keeps that order among those
    // at one offset, so their export lines come out by ordinal.
    for (auto& list : w.EntriesBySegment)
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::uint32_t count =
        std::min<std::uint32_t>(s.Image.ExportCount, static_cast<std::uint32_t>(s.Image.ExportOrdinals.size()));
    // j is the position in the export tables; ExportLines16 uses it to fetch the name after
    // finding the ordinal.
    for (std::uint32_t j = 0; j < count; ++j)
        w.ExportsByOrdinal.emplace_back(s.Image.ExportOrdinals[j], j);
    std::stable_sort(w.ExportsByOrdinal.begin(), w.ExportsByOrdinal.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The segment offset of the instruction line with this address, when it lies in the segment
// being walked; else 0.
std::uint32_t IndexOfAddress(const Walk16& w, const CodeAddress& line) {
    if (line.Segment != w.Segment) return 0;
    // Undoes the CodeRva that was added to form the address, within the segment's 64 KB.
    return (static_cast<std::uint32_t>(line.Offset) - w.s.Image.CodeRva) & 0xFFFF;
}

// One line start of the segment: a fixup data line or a decoded instruction, with its
// annotation lines. Gives the index of the next line start.
std::uint32_t WalkLine16(Walk16& w, std::uint32_t index) {
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    const std::uint32_t first = index;
    std::uint32_t opcodeOffset;
    if (FixupDataLine(w, index)) {
        opcodeOffset = d.CurrentAddress;
        d.OpcodeByte = CodeByte(w.c, first);
        w.ZeroRun = false;
    } else {
        index = DecodeLine(w.c, index, s.Image.CodeRva, [&](const PrefixRun& run) {
            std::uint32_t last = run.OpcodeIndex;
            const std::uint8_t byte = d.OpcodeByte;
            // A 00 that follows prefixes also ends a zero run, because it is no longer the first
            // byte of the line.
            if (byte != 0 || last != first) w.ZeroRun = false;
            if (!run.LineDone) {
                last = byte == 0 ? ZeroByte16(w, last) : DecodeSet16[byte](w.c, byte, last);
                if (EndsRoutine16(byte)) {
                    s.Walk.BlankAfter = true;
                    // Set after the opcode has been decoded, so it applies from the next line on:
                    // zeros behind a return are padding up to the next routine.
                    w.ZeroRun = true;
                }
            }
            // Taken inside the callback because relocations are looked up from the opcode byte,
            // which lies past the line's start when there are prefixes.
            opcodeOffset = d.CurrentAddress;
            return last;
        });
    }

    // Must come before the line is composed, since it may change both the text and the last index.
    CutBackAtEntry(w, first, index);
    const std::uint32_t offset = d.CurrentAddress & 0xFFFF;
    if (InEntrySegment(w) && offset == s.Image.EntryOffset[0]) {
        WriteBlankLine(s.Listing);
        s.Listing.EntryPointLineKnown = true;
        // The count is taken before the write, so it is the position of the banner line itself.
        s.Listing.EntryPointLine = s.Listing.LineCount;
        WriteLine(s.Listing, "//******************** Program Entry Point ********");
    }
    char address[AddressFieldWidth(ListingKind::Seg16) + 1];
    const std::size_t field = PutAddressField(address, SegmentAddress(w.Segment, offset));
    address[field] = ' ';
    w.LineLength = ComposeInstructionLine(w.Line, std::string_view(address, field + 1), w.c, first, index,
                                          std::string_view(d.InstructionText, d.InstructionTextLength));
    // Relocation goes before the string search: an operand replaced by an import sets
    // ImportRefPending, and the test below then skips the search.
    if (d.WordOperandFixupCandidate && !w.Fixups.Relocations.empty())
        RelocateOperand(w, opcodeOffset, index + s.Image.CodeRva);
    if (index != 0 && !s.Listing.ImportRefPending && d.StringRefCandidate16 && StringRefRoom(s.Strings))
        StringReferences16(w, index);
    // The annotations stand above their instruction, so the finished line waits in w.Line until
    // they are written.
    if (s.Image.HasExports) ExportLines16(w, offset);
    WriteLine(s.Listing, std::string_view(w.Line, w.LineLength));
    s.Listing.ImportRefPending = false;
    if (s.Walk.BlankAfter) {
        WriteBlankLine(s.Listing);
        WriteBlankLine(s.Listing);
        s.Walk.BlankAfter = false;
    }
    return index + 1;
}

// A code segment: its banner, its relocations and the imports they reveal, its lines. False
// when the fixup map cannot be had.
bool WalkCodeSegment(Walk16& w, const Segment16& segment) {
    WalkRecords& s = w.s;
    WriteBlankLine(s.Listing);
    WriteLineF(s.Listing, "//********************** Start of Code in Segment: %lu **************",
               static_cast<unsigned long>(w.Segment));
    WriteBlankLine(s.Listing);
    // The length and the buffer base must be set before the count is read: the code readers work
    // from the current segment's base, and the count is the word right behind its code.
    s.Walk.WalkLength = segment.Length;
    s.Decode.Decoder.CodeBufferBase = segment.BufferBase;
    const std::uint32_t records =
        s.Image.IsNE && (segment.Flags & NeRelocationsFlag) ? CodeWord(w.c, s.Walk.WalkLength) : 0;
    try {
        // Allocated and cleared for each segment, with or without records, so that no mark of the
        // previous segment remains.
        s.Walk.RelocationBuffer.assign(FixupMapEntries, 0);
    } catch (const std::bad_alloc&) {
        ShowMessage(w.host, "Notice", "Could Not Allocate Relocation Data Memory");
        return false;
    }
    w.Progress.Start(s.Walk.WalkLength);
    ReadRelocations(w.Fixups, w.c, s.Walk.WalkLength, records);
    if (records > 0) {
        char text[80];
        std::snprintf(text, sizeof text, "Processing DLL Data for Code Segment %lu",
                      static_cast<unsigned long>(w.Segment));
        w.host.StatusText(text);
    }
    // The imports must be collected before the lines are walked, because the operand texts take
    // their names from Finds.
    CollectImports(w.Fixups);
    s.Walk.SegmentFirstLine[w.Segment] = s.Listing.LineCount;
    s.Walk.SegmentLength[w.Segment] = s.Walk.WalkLength;
    // After a failed write the next segment is tried all the same.
    WalkLines(
        s, w.host, w.Progress, 0,
        [&] { return WalkStatusText(s.Input.InputTitle, s.Listing.LineCount, w.Segment, w.LastCodeSegment); },
        [&](const CodeAddress& line) { return IndexOfAddress(w, line); },
        [&](std::uint32_t index) { return WalkLine16(w, index); });
    return true;
}

} // namespace

std::optional<SegmentWalkFinds> CodeWalk16(WalkRecords& s, Host& host, const std::vector<std::string>& moduleFolders) {
    Walk16 w(s, host, moduleFolders);
    DecoderState& d = s.Decode.Decoder;
    w.BytesRead = CodeRegionBytes(s.Input);
    // Keeps room for the trailer while the segments are written. It is given back before the
    // trailer goes out, so a full listing still ends properly.
    s.Listing.ReservedLines = TrailerLines;
    s.Walk.WalkLength = w.BytesRead;
    host.WaitCursor(true);
    PrepareExports(w);
    const std::vector<Segment16> segments = BuildSegments(s.Image);
    w.Finds.SegmentCount = static_cast<std::uint16_t>(segments.size());
    w.LastCodeSegment = s.Image.Is16BitBinary ? w.Finds.SegmentCount : s.Image.NeLastCodeSegment;

    bool ok = true;
    for (std::uint32_t number = 1; number <= segments.size(); ++number) {
        const Segment16& segment = segments[number - 1];
        w.Segment = number;
        w.ZeroRun = false;
        // Prefixes or references left over from the end of the previous segment must not affect
        // the first line of this one.
        d.OperandSizeToggle = d.AddressSizeToggle = 0;
        d.StringRefCandidate = d.StringRefCandidate16 = 0;
        s.Walk.BlankAfter = false;
        host.ProgressBegin();
        // Bit 0 marks an NE data segment. It gets no lines, but its last line is still recorded
        // below.
        if ((segment.Flags & 1) == 0 && !WalkCodeSegment(w, segment)) {
            ok = false;
            break;
        }
        host.ProgressEnd();
        s.Walk.SegmentLastLine[number] = s.Listing.LineCount;
        // Later segments are left out once the listing is nearly full; the trailer is still
        // written.
        if (ListingNearCapacity(s.Listing)) break;
    }
    d.CodeBufferBase = 0;
    s.Listing.ReservedLines = 0;
    if (ok) {
        WriteTrailer(s.Listing, {});
        WriteOutWalk(s.Listing, host, w.Progress, [&](const CodeAddress& line) { return IndexOfAddress(w, line); });
    }
    s.Walk.RelocationBuffer = {};
    host.WaitCursor(false);
    if (!ok) return std::nullopt;
    // Fixups still refers to Finds, but w is not used again after the move.
    return std::move(w.Finds);
}

} // namespace zorbix
