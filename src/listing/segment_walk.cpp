// The 16-bit code walk: NE code segments (with their relocation records and the imported
// functions they reveal) and raw binaries taken as 16-bit code, one line per instruction.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/detect.h"
#include "analysis/ne_reader.h"
#include "base/hex_text.h"
#include "decoder/code_bytes.h"
#include "decoder/decoder.h"
#include "decoder/text.h"
#include "listing/code_walk.h"
#include "listing/listing_store.h"
#include "listing/string_refs.h"
#include "listing/system_modules.h"
#include "listing/walk_common.h"

namespace zorbix {

namespace {

constexpr std::uint32_t FixupMapEntries = 65535;
constexpr std::uint32_t MaxChainSteps = 65536;
constexpr std::uint16_t MaxCollectedFunctions = 799;

struct Segment16 {
    std::uint32_t Length = 0;
    std::uint16_t Flags = 0;
    std::uint32_t BufferBase = 0;
};

struct Relocation {
    std::uint8_t Source = 0;
    std::uint8_t Type = 0;
    std::uint16_t Offset = 0;
    std::uint16_t Target = 0; // module index, or segment number (0xFF: movable entry)
    std::uint16_t Value = 0;  // ordinal, or offset
};

bool IsImportType(std::uint8_t type) { return type == 1 || type == 2 || type == 5; }

struct Walk16 {
    Walk16(WalkRecords& state, Host& h) : s(state), host(h), c(WalkDecodeContext(state, CodeKind::Code16)) {}
    WalkRecords& s;
    Host& host;
    DecodeContext& c;
    std::uint32_t BytesRead = 0;
    std::uint32_t Segment = 0; // 1-based number of the segment being walked
    std::uint32_t SegmentCount = 0;
    std::vector<Relocation> Relocations;
    bool ZeroRun = false;
    WalkProgress Progress;
    // Per segment, the (offset, ordinal) of its entries; per ordinal, its export slots.
    std::vector<std::vector<std::pair<std::uint16_t, std::uint16_t>>> EntriesBySegment;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> ExportsByOrdinal;
    char Line[MaxLineLength + 1] = {};
    std::size_t LineLength = 0;
};

std::vector<Segment16> BuildSegments(WalkRecords& s) {
    std::vector<Segment16> segments;
    if (s.Image.Is16BitBinary) {
        for (std::uint32_t n = 1; n <= RawSegmentCount(s.Image.RawImageSize); ++n) {
            const RawSegment raw = *RawSegmentOf(s.Image.RawImageSize, n);
            segments.push_back({.Length = raw.Length, .BufferBase = raw.Start});
        }
        s.Image.ObjectCount = static_cast<std::uint16_t>(segments.size());
        s.Image.NeLastCodeSegment = static_cast<std::uint32_t>(segments.size());
        return segments;
    }
    // The object table holds each segment's position and length already cut to the file.
    const std::uint32_t count = std::min<std::uint32_t>(s.Image.NeSegmentCount, MaxObjects);
    for (std::uint32_t i = 0; i < count; ++i) {
        const ObjectEntry& o = s.Image.ObjectTable[i];
        segments.push_back({.Length = o.RawSize,
                            .Flags = s.Image.SegmentTable[i].Flags,
                            .BufferBase = o.RawOffset - s.Image.CodeFileOffset});
    }
    return segments;
}

// Reads the segment's relocation records and builds the fixup map: each location of a chain,
// or the one location of an additive record, names its record (1-based).
void BuildFixupMap(Walk16& w, std::uint32_t count) {
    WalkRecords& s = w.s;
    std::vector<std::uint32_t>& map = s.Walk.RelocationBuffer;
    w.Relocations.clear();
    const std::uint32_t base = s.Walk.WalkLength + 2;
    for (std::uint32_t r = 0; r < count; ++r) {
        const std::uint32_t at = base + 8 * r;
        w.Relocations.push_back({.Source = CodeByte(w.c, at),
                                 .Type = CodeByte(w.c, at + 1),
                                 .Offset = CodeWord(w.c, at + 2),
                                 .Target = CodeWord(w.c, at + 4),
                                 .Value = CodeWord(w.c, at + 6)});
    }
    for (std::uint32_t r = 0; r < count; ++r) {
        const Relocation& rel = w.Relocations[r];
        if (rel.Type > 3) {
            if (rel.Offset < FixupMapEntries) map[rel.Offset] = r + 1;
            continue;
        }
        // A chain ends at 0xFFFF, past the map, at a location it has marked already, or after
        // 65,536 steps, so a damaged chain cannot loop.
        std::uint32_t offset = rel.Offset;
        for (std::uint32_t step = 0; step < MaxChainSteps && offset < FixupMapEntries && map[offset] != r + 1; ++step) {
            map[offset] = r + 1;
            offset = CodeWord(w.c, offset);
        }
    }
}

ImportModule* ModuleOf(WalkRecords& s, std::uint16_t target) {
    if (target == 0 || target > s.Image.ImportModuleCount || target > MaxImportModules) return nullptr;
    return &s.Image.ImportTable[target - 1];
}

// The names of module index m's functions, read from its module file when another module's
// names are held. Null when no module file gives them.
const std::vector<std::string>* ModuleNames(WalkRecords& s, std::uint16_t m) {
    const std::string& name = s.Image.ImportTable[m - 1].Name;
    struct Known {
        const char* Prefix;
        bool Exact;
        const char* File;
    };
    static const Known known[] = {{"KERNEL", false, "krnl386.exe"},
                                  {"GDI", false, "gdi.exe"},
                                  {"USER", false, "user.exe"},
                                  {"KEYBOARD", true, "keyboard.drv"}};
    for (int k = 0; k < 4; ++k) {
        const Known& entry = known[k];
        if (entry.Exact ? name != entry.Prefix : name.rfind(entry.Prefix, 0) != 0) continue;
        if (s.Walk.SystemModuleNamesOwner != k && LoadSystemModuleNames(s.Walk, s.Image.DemangleNames, entry.File))
            s.Walk.SystemModuleNamesOwner = k;
        if (s.Walk.SystemModuleNamesOwner == k) return &s.Walk.SystemModuleNames;
        break;
    }
    const int owner = 100 + m;
    if (s.Walk.SystemModuleNamesOwner != owner && LoadSystemModuleNames(s.Walk, s.Image.DemangleNames, name + ".dll"))
        s.Walk.SystemModuleNamesOwner = owner;
    return s.Walk.SystemModuleNamesOwner == owner ? &s.Walk.SystemModuleNames : nullptr;
}

std::string OrdinalName(const std::string& module, std::uint16_t ordinal) {
    char text[128];
    std::snprintf(text, sizeof text, "%s.Ord{%04Xh}", module.c_str(), ordinal);
    return text;
}

// The functions that the relocation records import, added to their modules.
void CollectImports(Walk16& w) {
    WalkRecords& s = w.s;
    for (const Relocation& rel : w.Relocations) {
        if ((rel.Source != 2 && rel.Source != 3 && rel.Source != 5) || !IsImportType(rel.Type)) continue;
        ImportModule* module = ModuleOf(s, rel.Target);
        if (!module) continue;
        std::string name;
        const std::vector<std::string>* names = ModuleNames(s, rel.Target);
        if (names && rel.Value < names->size()) {
            std::string& slot = s.Walk.SystemModuleNames[rel.Value];
            if (slot.empty()) {
                char text[16];
                std::snprintf(text, sizeof text, "Ord{%04Xh}", rel.Value);
                slot = text;
            }
            name = module->Name + "." + slot;
        } else {
            name = OrdinalName(module->Name, rel.Value);
        }
        if (name.size() > MaxNameLength) name.resize(MaxNameLength);
        const auto end =
            module->Functions.begin() + std::min<std::size_t>(module->FunctionCount, module->Functions.size());
        if (std::any_of(module->Functions.begin(), end, [&](const ImportedFunction& f) { return f.Name == name; }))
            continue;
        if (module->FunctionCount >= MaxCollectedFunctions) continue;
        module->Functions.resize(module->FunctionCount);
        module->Functions.push_back({.Hint = rel.Value, .Name = name});
        module->FunctionCount += 1;
    }
}

// The name of module m's function with this ordinal, or the "module.Ord{n}" form.
std::string ImportedName(WalkRecords& s, std::uint16_t target, std::uint16_t ordinal) {
    ImportModule* module = ModuleOf(s, target);
    if (!module) return OrdinalName("", ordinal);
    for (std::uint16_t f = 0; f < module->FunctionCount && f < module->Functions.size(); ++f)
        if (module->Functions[f].Hint == ordinal) return module->Functions[f].Name;
    return OrdinalName(module->Name, ordinal);
}

const Relocation* FixupAt(const Walk16& w, std::uint32_t offset) {
    if (w.Relocations.empty() || offset >= FixupMapEntries) return nullptr;
    const std::uint32_t r = w.s.Walk.RelocationBuffer[offset];
    return r == 0 ? nullptr : &w.Relocations[r - 1];
}

void SetText(DecoderState& d, const std::string& text) {
    TextOut out(d);
    out.Put(text);
    out.Finish();
}

// A fixup data word: two bytes that the loader fills with an imported address.
bool FixupDataLine(Walk16& w, std::uint32_t& index) {
    WalkRecords& s = w.s;
    const Relocation* rel = FixupAt(w, index + s.Image.CodeRva);
    if (!rel || rel->Type != 1 || (rel->Source != 5 && rel->Source != 2)) return false;
    s.Decode.Decoder.CurrentAddress = index + s.Image.CodeRva;
    SetText(s.Decode.Decoder, std::string(rel->Source == 5 ? "dw OFFSET ADDR of " : "dw SEG ADDR of ") +
                                  ImportedName(s, rel->Target, rel->Value));
    s.Listing.ImportRefPending = true;
    index += 1;
    return true;
}

bool InEntrySegment(const Walk16& w) { return w.s.Image.IsNE && w.Segment == w.s.Image.EntrySegment[0]; }

// The 00 byte of 16-bit code. Returns the last index.
std::uint32_t ZeroByte16(Walk16& w, std::uint32_t index) {
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    const std::uint8_t b1 = CodeByte(w.c, index + 1), b2 = CodeByte(w.c, index + 2), b3 = CodeByte(w.c, index + 3);
    const std::uint8_t p1 = index > 2 ? CodeByte(w.c, index - 1) : 1, p2 = index > 2 ? CodeByte(w.c, index - 2) : 1;
    if (w.Segment == s.Image.EntrySegment[0] && ((d.CurrentAddress + 1) & 0xFFFF) == s.Image.EntryOffset[0])
        return ZeroFillerLine(s.Walk, w.c, index, 1);
    if (d.OperandSizeToggle || d.AddressSizeToggle) {
        w.ZeroRun = false;
        return DecodeSet16[0](w.c, 0, index);
    }
    if ((p1 == 0xFF && p2 == 0xFF) || (index > 2 && p1 == 0 && b1 == 0x8C) ||
        (w.ZeroRun && (b1 != 0 || index + 1 >= s.Walk.WalkLength)))
        return ZeroFillerLine(s.Walk, w.c, index, 1);
    if (w.ZeroRun && b2 != 0) return ZeroFillerLine(s.Walk, w.c, index, 2);
    if (b1 != 0 || b2 != 0) w.ZeroRun = false;
    if ((b1 == 0x55 && b2 == 0x8B && b3 == 0xEC) || (b1 == 0x8C && b2 == 0xD8))
        return ZeroFillerLine(s.Walk, w.c, index, 1);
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
        s.Listing.StringRefPending = s.Listing.ImportRefPending = s.Listing.ExportLinePending = false;
        s.Decode.Decoder.StringRefCandidate16 = 0;
        s.Decode.Decoder.WordOperandFixupCandidate = 0;
        return;
    }
}

// Replaces the operand value at the end of the line by what the relocation puts there.
void RelocatedOperand(Walk16& w, std::uint32_t opcodeOffset, std::uint32_t lastOffset) {
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    d.WordOperandFixupCandidate = 0;
    bool far = true;
    const Relocation* rel = FixupAt(w, opcodeOffset + 1);
    if (!rel) {
        far = false;
        for (std::uint32_t k : {3u, 4u})
            if (!rel && opcodeOffset + k <= lastOffset) rel = FixupAt(w, opcodeOffset + k);
    }
    if (!rel) return;
    if (d.OpcodeByte == 0xC7 || d.OpcodeByte == 0xBF) far = true;
    const std::uint16_t o = rel->Value;
    const std::uint16_t entry = std::min<std::uint32_t>(o, MaxNeEntries - 1);
    char text[160];
    std::size_t cut = 4;
    bool import = false;
    if (rel->Source == 3 && IsImportType(rel->Type)) {
        cut = 9;
        import = true;
        std::snprintf(text, sizeof text, "%s", ImportedName(s, rel->Target, o).c_str());
    } else if (rel->Source == 3 && rel->Type == 0) {
        cut = 9;
        if (rel->Target == 0xFF)
            std::snprintf(text, sizeof text, "%04d.%04Xh", s.Image.EntrySegment[entry], s.Image.EntryOffset[entry]);
        else
            std::snprintf(text, sizeof text, "%04d.%04Xh", rel->Target, o);
    } else if (rel->Source == 5 && rel->Type == 0) {
        std::snprintf(text, sizeof text, "WORD_VALUE_AT_ADDRESS %04d.%04Xh", rel->Target, o);
    } else if ((rel->Source == 5 || rel->Source == 2) && IsImportType(rel->Type)) {
        import = true;
        std::snprintf(text, sizeof text, "%s%s", rel->Source == 5 ? "OFFSET ADDR of " : "SEGMENT ADDR of ",
                      ImportedName(s, rel->Target, o).c_str());
    } else if (rel->Source == 2 && rel->Type == 0) {
        if (rel->Target == 0xFF) {
            std::snprintf(text, sizeof text, "SEG ADDR of Segment %04d", s.Image.EntrySegment[entry]);
        } else if (far) {
            std::snprintf(text, sizeof text, "SEG ADDR of Segment %04lu", static_cast<unsigned long>(rel->Target));
        } else {
            cut = 9;
            const std::uint32_t last = lastOffset - s.Image.CodeRva;
            std::snprintf(text, sizeof text, "%04d.%04X", rel->Target,
                          CodeByte(w.c, last - 3) | (CodeByte(w.c, last - 2) << 8));
        }
    } else {
        return;
    }
    if (w.LineLength < cut) return;
    w.LineLength -= cut;
    const std::size_t add = std::min(std::strlen(text), MaxLineLength - w.LineLength);
    std::memcpy(w.Line + w.LineLength, text, add);
    w.LineLength += add;
    w.Line[w.LineLength] = 0;
    if (import) s.Listing.ImportRefPending = true;
}

// The text at buffer index p, for a reference: its opening quote and the bytes of 32 to 125
// from p on, at most 391, while the segment offset v + position stays within limit.
std::string ReferencedText(const Walk16& w, std::uint32_t p, std::uint32_t v, std::uint32_t limit, bool com) {
    const ZeroedArray<std::uint8_t>& buffer = w.s.Input.FileBuffer;
    if (p >= w.BytesRead || !IsTextByte(buffer[p])) return {};
    if (p > 0 && IsTextByte(buffer[p - 1]) && !(com && buffer[p - 1] == '$')) return {};
    std::string quoted = "\"";
    for (std::uint32_t k = 0; p + k < w.BytesRead && quoted.size() <= MaxStringChars; ++k) {
        const std::uint8_t b = buffer[p + k];
        if (!IsTextByte(b) || std::uint64_t{v} + k > limit || (com && b == '$')) break;
        quoted += static_cast<char>(b);
    }
    return quoted;
}

void StringReferences16(Walk16& w, std::uint32_t index) {
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    d.StringRefCandidate16 = 0;
    const std::uint32_t v = CodeWord(w.c, index - 1);
    bool needBlank = true;
    char prefix[64];
    if (s.Image.IsNE || s.Image.IsComFile) {
        const std::uint32_t count =
            s.Image.IsComFile ? 1 : std::min<std::uint32_t>(s.Image.DataSegmentCount, MaxObjects);
        for (std::uint32_t i = 0; i < count && StringRefRoom(s.Strings); ++i) {
            const std::uint32_t number = s.Image.IsComFile ? 1 : s.Image.DataSegmentNumbers[i];
            if (number == 0 || number > MaxObjects) continue;
            const ObjectEntry& seg = s.Image.ObjectTable[number - 1];
            if (v < s.Image.DataRva || v >= seg.RawSize) continue;
            std::uint32_t p = v + seg.RawOffset - s.Image.CodeFileOffset;
            if (s.Image.IsComFile && p >= s.Walk.CodeLocationOffset) p -= s.Walk.CodeLocationOffset;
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
            if (text.size() >= 5) {
                std::snprintf(prefix, sizeof prefix, "* Possible StringData Ref from Code Seg %03u ->", w.Segment);
                WriteStringReference(s.Listing, s.Strings, s.Walk.NoteText, prefix, text, 44, needBlank);
            }
        }
    }
    if (!needBlank) {
        s.Listing.StringRefPending = true;
        WriteSeparatorLine(s.Listing);
    }
}

void ExportLines16(Walk16& w, std::uint32_t offset) {
    WalkRecords& s = w.s;
    if (w.Segment >= w.EntriesBySegment.size()) return;
    const auto& entries = w.EntriesBySegment[w.Segment];
    auto range = std::equal_range(entries.begin(), entries.end(),
                                  std::make_pair(static_cast<std::uint16_t>(offset), std::uint16_t{0}),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    if (range.first == range.second) return;
    // The export lines carry no import mark; the instruction after them keeps its own.
    const bool importReference = s.Listing.ImportRefPending;
    WriteBlankLine(s.Listing);
    for (auto e = range.first; e != range.second; ++e) {
        const std::uint16_t o = e->second;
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
    w.EntriesBySegment.assign(MaxObjects + 1, {});
    const std::uint32_t highest = std::min<std::uint32_t>(s.Image.HighestExportOrdinal, MaxNeEntries - 1);
    for (std::uint32_t o = 0; o <= highest; ++o)
        if (s.Image.EntrySegment[o] <= MaxObjects)
            w.EntriesBySegment[s.Image.EntrySegment[o]].emplace_back(s.Image.EntryOffset[o],
                                                                     static_cast<std::uint16_t>(o));
    for (auto& list : w.EntriesBySegment)
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::uint32_t count =
        std::min<std::uint32_t>(s.Image.ExportCount, static_cast<std::uint32_t>(s.Image.ExportOrdinals.size()));
    for (std::uint32_t j = 0; j < count; ++j)
        w.ExportsByOrdinal.emplace_back(s.Image.ExportOrdinals[j], j);
    std::stable_sort(w.ExportsByOrdinal.begin(), w.ExportsByOrdinal.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::string StatusText(const Walk16& w) {
    char text[512];
    std::snprintf(text, sizeof text, "Disassembling Code Seg %lu of %lu in File: %s - Processing Line: %lu",
                  static_cast<unsigned long>(w.Segment), static_cast<unsigned long>(w.s.Image.NeLastCodeSegment),
                  w.s.Input.InputTitle.c_str(), static_cast<unsigned long>(w.s.Listing.LineCount));
    return text;
}

// After a failed write: the lines the file does not hold leave the listing, and the segment
// counts as far as its last instruction line that is there.
std::uint32_t IndexWritten(Walk16& w) {
    WalkRecords& s = w.s;
    const std::string field = LastAddressField(s.Listing, DropLostLines(s.Listing), 10);
    if (field.empty()) return 0;
    std::uint32_t segment = 0;
    for (char c : field.substr(1, 4))
        segment = segment * 10 + static_cast<std::uint32_t>(c - '0');
    if (segment != w.Segment) return 0;
    bool error = false;
    return (HexTextToNumber(field.substr(6, 4), error) - s.Image.CodeRva) & 0xFFFF;
}

void WalkSegment(Walk16& w) {
    WalkRecords& s = w.s;
    DecoderState& d = s.Decode.Decoder;
    std::uint32_t index = 0;
    while (index < s.Walk.WalkLength) {
        if (ListingNearCapacity(s.Listing)) {
            ReportListingFull(s.Listing, w.host, StatusText(w));
            return;
        }
        s.Walk.BlankAfter = false;
        if (!s.Listing.WriteOk) {
            ReportWriteFailure(s.Listing, w.host, w.Progress.Percent(IndexWritten(w)));
            return;
        }
        w.Progress.Update(w.host, index);
        if (s.Listing.LineCount > s.Walk.LastProgressLine + 200) {
            s.Walk.LastProgressLine = s.Listing.LineCount;
            w.host.StatusText(StatusText(w));
        }

        const std::uint32_t first = index;
        std::uint32_t opcodeOffset;
        if (FixupDataLine(w, index)) {
            opcodeOffset = d.CurrentAddress;
            d.OpcodeByte = CodeByte(w.c, first);
            w.ZeroRun = false;
        } else {
            const PrefixRun run = DecodePrefixes(w.c, index, s.Image.CodeRva);
            index = run.OpcodeIndex;
            const std::uint8_t byte = d.OpcodeByte;
            if (byte != 0 || index != first) w.ZeroRun = false;
            if (!run.LineDone) {
                index = byte == 0 ? ZeroByte16(w, index) : DecodeSet16[byte](w.c, byte, index);
                switch (byte) {
                case 0xC2:
                case 0xC3:
                case 0xCA:
                case 0xCB:
                case 0xCF:
                case 0xE9:
                case 0xEA:
                case 0xEB:
                    s.Walk.BlankAfter = true;
                    w.ZeroRun = true;
                    break;
                default:
                    break;
                }
            }
            opcodeOffset = d.CurrentAddress;
            EndLine(w.c); // the line starts at its first prefix byte
        }

        CutBackAtEntry(w, first, index);
        const std::uint32_t offset = d.CurrentAddress & 0xFFFF;
        if (InEntrySegment(w) && offset == s.Image.EntryOffset[0]) {
            WriteBlankLine(s.Listing);
            s.Listing.EntryPointLineKnown = true;
            s.Listing.EntryPointLine = s.Listing.LineCount;
            WriteLine(s.Listing, "//******************** Program Entry Point ********");
        }
        char address[11];
        PutAddressField16(address, w.Segment, static_cast<std::uint16_t>(offset));
        w.LineLength = ComposeInstructionLine(w.Line, std::string_view(address, 11), w.c, first, index,
                                              std::string_view(d.InstructionText, d.InstructionTextLength));
        if (d.WordOperandFixupCandidate && !w.Relocations.empty())
            RelocatedOperand(w, opcodeOffset, index + s.Image.CodeRva);
        if (index != 0 && !s.Listing.ImportRefPending && d.StringRefCandidate16 && StringRefRoom(s.Strings))
            StringReferences16(w, index);
        if (s.Image.HasExports) ExportLines16(w, offset);
        WriteLine(s.Listing, std::string_view(w.Line, w.LineLength));
        s.Listing.ImportRefPending = false;
        if (s.Walk.BlankAfter) {
            WriteBlankLine(s.Listing);
            WriteBlankLine(s.Listing);
            s.Walk.BlankAfter = false;
        }
        ++index;
    }
}

} // namespace

bool CodeWalk16(WalkRecords& s, Host& host) {
    Walk16 w(s, host);
    DecoderState& d = s.Decode.Decoder;
    w.BytesRead = ReadCodeRegion(s.Input, s.Image);
    s.Listing.ReservedLines = TrailerLines;
    s.Walk.WalkLength = w.BytesRead;
    host.WaitCursor(true);
    s.Listing.EntryPointLineKnown = false;
    s.Listing.StringRefPending = s.Listing.ImportRefPending = s.Listing.ExportLinePending = false;
    s.Strings.StringRefCount = 0;
    s.Strings.StringPoolUsed = 0;
    s.Walk.SecondObjectStartAddress = s.Walk.FirstObjectLastAddress = 0;
    s.Walk.CodeLocationSegment = 1;
    s.Walk.CodeLocationOffset = s.Image.IsComFile ? 0x100 : 0;
    PrepareExports(w);
    const std::vector<Segment16> segments = BuildSegments(s);
    w.SegmentCount = static_cast<std::uint32_t>(segments.size());

    bool ok = true;
    for (std::uint32_t number = 1; number <= w.SegmentCount; ++number) {
        const Segment16& segment = segments[number - 1];
        w.Segment = number;
        w.ZeroRun = false;
        d.OperandSizeToggle = d.AddressSizeToggle = 0;
        d.StringRefCandidate = d.StringRefCandidate16 = 0;
        s.Walk.BlankAfter = false;
        host.ProgressBegin();
        if ((segment.Flags & 1) == 0) {
            WriteBlankLine(s.Listing);
            WriteLineF(s.Listing, "//********************** Start of Code in Segment: %lu **************",
                       static_cast<unsigned long>(number));
            WriteBlankLine(s.Listing);
            s.Walk.WalkLength = segment.Length;
            d.CodeBufferBase = segment.BufferBase;
            const std::uint32_t records =
                s.Image.IsNE && (segment.Flags & NeRelocationsFlag) ? CodeWord(w.c, s.Walk.WalkLength) : 0;
            try {
                s.Walk.RelocationBuffer.assign(FixupMapEntries, 0);
            } catch (const std::bad_alloc&) {
                ShowMessage(host, "Notice", "Could Not Allocate Relocation Data Memory");
                ok = false;
                break;
            }
            w.Progress.Start(s.Walk.WalkLength);
            BuildFixupMap(w, records);
            if (records > 0) {
                char text[80];
                std::snprintf(text, sizeof text, "Processing DLL Data for Code Segment %lu",
                              static_cast<unsigned long>(number));
                host.StatusText(text);
            }
            CollectImports(w);
            s.Walk.SegmentFirstLine[number] = s.Listing.LineCount;
            s.Walk.SegmentLength[number] = s.Walk.WalkLength;
            WalkSegment(w); // after a failed write the next segment is tried all the same
        }
        host.ProgressEnd();
        s.Walk.SegmentLastLine[number] = s.Listing.LineCount;
        if (ListingNearCapacity(s.Listing)) break;
    }
    d.CodeBufferBase = 0;
    s.Listing.ReservedLines = 0;
    if (ok) {
        for (int i = 0; i < 200; ++i)
            WriteLine(s.Listing, " ");
        s.Listing.LineCount -= 100;
        s.Listing.ListingUnsaved = true;
    }
    s.Walk.RelocationBuffer = {};
    host.WaitCursor(false);
    return ok;
}

} // namespace zorbix
