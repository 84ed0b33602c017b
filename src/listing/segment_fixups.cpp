/*
 * Loads a segment's relocation records and answers, for an offset in that segment, what the loader
 * would put there. ReadRelocations comes first: it fills the record list and the map in the walk
 * state. CollectImports then names the imported functions in Finds, which grows from segment to
 * segment, and the text functions look their names up there. FixupDataText and RelocatedOperand
 * both find their record through FixupAt, so they hold for the segment read last.
 */
#include "listing/segment_fixups.h"

#include <algorithm>
#include <cstdio>

#include "base/capacities.h"
#include "decoder/code_bytes.h"
#include "listing/system_modules.h"

namespace zorbix {

namespace {

// Offsets 0 to 0xFFFE have an entry; 0xFFFF ends a chain and needs none. The segment walk
// allocates the map with a constant of its own, which must stay equal to this one.
constexpr std::uint32_t FixupMapEntries = 65535;
constexpr std::uint32_t MaxChainSteps = 65536;
constexpr std::size_t MaxCollectedFunctions = 799;

// In the NE format 1 is an import by ordinal and 2 one by name; 5 is 1 with the additive flag, 4,
// set.
bool IsImportType(std::uint8_t type) { return type == 1 || type == 2 || type == 5; }

const ImportModule* ModuleOf(const ImageTables& image, std::uint16_t target) {
    if (target == 0 || target > image.ImportModuleCount || target > MaxImportModules) return nullptr;
    return &image.ImportTable[target - 1];
}

// The names of module index m's functions, read from its module file when another module's
// names are held. Null when no module file gives them.
const std::vector<std::string>* ModuleNames(SegmentFixups& f, std::uint16_t m) {
    WalkState& walk = f.Walk;
    const std::string& name = f.Image.ImportTable[m - 1].Name;
    struct Known {
        const char* Prefix;
        bool Exact;
        const char* File;
    };
    // The position in this table is also the owner number of the cached names, so modules that
    // match the same row share one loaded list. A row whose file cannot be loaded falls through to
    // the module's own name with ".dll".
    static const Known known[] = {{"KERNEL", false, "krnl386.exe"},
                                  {"GDI", false, "gdi.exe"},
                                  {"USER", false, "user.exe"},
                                  {"KEYBOARD", true, "keyboard.drv"}};
    for (int k = 0; k < 4; ++k) {
        const Known& entry = known[k];
        if (entry.Exact ? name != entry.Prefix : name.rfind(entry.Prefix, 0) != 0) continue;
        if (walk.SystemModuleNamesOwner != k &&
            LoadSystemModuleNames(walk, f.Image.DemangleNames, entry.File, f.ModuleFolders))
            walk.SystemModuleNamesOwner = k;
        if (walk.SystemModuleNamesOwner == k) return &walk.SystemModuleNames;
        break;
    }
    // Adding 100 keeps these owners apart from the table positions 0 to 3: module 2 becomes owner
    // 102.
    const int owner = 100 + m;
    if (walk.SystemModuleNamesOwner != owner &&
        LoadSystemModuleNames(walk, f.Image.DemangleNames, name + ".dll", f.ModuleFolders))
        walk.SystemModuleNamesOwner = owner;
    return walk.SystemModuleNamesOwner == owner ? &walk.SystemModuleNames : nullptr;
}

std::string OrdinalName(const std::string& module, std::uint16_t ordinal) {
    char text[128];
    std::snprintf(text, sizeof text, "%s.Ord{%04Xh}", module.c_str(), ordinal);
    return text;
}

// The name of module target's function with this ordinal, or the "module.Ord{n}" form.
std::string ImportedName(const SegmentFixups& f, std::uint16_t target, std::uint16_t ordinal) {
    const ImportModule* module = ModuleOf(f.Image, target);
    if (!module) return OrdinalName("", ordinal);
    // The collected names already begin with the module's name. An ordinal that was not collected,
    // for example because the module's list was full, gets the Ord form below.
    for (const ImportedFunction& function : f.Finds.ImportedFunctions[target - 1])
        if (function.Hint == ordinal) return function.Name;
    return OrdinalName(module->Name, ordinal);
}

} // namespace

void ReadRelocations(SegmentFixups& f, const DecodeContext& c, std::uint32_t walkLength, std::uint32_t count) {
    std::vector<std::uint32_t>& map = f.Walk.RelocationBuffer;
    f.Relocations.clear();
    const std::uint32_t base = walkLength + 2;
    for (std::uint32_t r = 0; r < count; ++r) {
        // The word at walkLength is the record count, so the records of 8 bytes start 2 past it:
        // with 0x100 bytes of code, record 1 is at 0x10A.
        const std::uint32_t at = base + 8 * r;
        f.Relocations.push_back({.Source = CodeByte(c, at),
                                 .Type = CodeByte(c, at + 1),
                                 .Offset = CodeWord(c, at + 2),
                                 .Target = CodeWord(c, at + 4),
                                 .Value = CodeWord(c, at + 6)});
    }
    for (std::uint32_t r = 0; r < count; ++r) {
        const Relocation& rel = f.Relocations[r];
        // A type such as 5 has the additive flag: the word at its location is a value to add to,
        // not a link to the next location, so that one place is marked and nothing is followed.
        if (rel.Type > 3) {
            if (rel.Offset < FixupMapEntries) map[rel.Offset] = r + 1;
            continue;
        }
        // A chain ends at 0xFFFF, past the map, at a location it has marked already, or after
        // 65,536 steps, so a damaged chain cannot loop.
        std::uint32_t offset = rel.Offset;
        // The word at each location is the offset of the next. A first record at 0x10, with 0x0024
        // stored there and 0xFFFF stored at 0x24, marks both places with 1. Marks count from 1
        // because 0 means no record.
        for (std::uint32_t step = 0; step < MaxChainSteps && offset < FixupMapEntries && map[offset] != r + 1; ++step) {
            map[offset] = r + 1;
            offset = CodeWord(c, offset);
        }
    }
}

void CollectImports(SegmentFixups& f) {
    for (const Relocation& rel : f.Relocations) {
        if ((rel.Source != 2 && rel.Source != 3 && rel.Source != 5) || !IsImportType(rel.Type)) continue;
        const ImportModule* module = ModuleOf(f.Image, rel.Target);
        if (!module) continue;
        std::string name;
        const std::vector<std::string>* names = ModuleNames(f, rel.Target);
        if (names && rel.Value < names->size()) {
            std::string& slot = f.Walk.SystemModuleNames[rel.Value];
            // An ordinal without a name gets its Ord text written into the cached list itself, so
            // later records of that module find it filled.
            if (slot.empty()) {
                char text[16];
                std::snprintf(text, sizeof text, "Ord{%04Xh}", rel.Value);
                slot = text;
            }
            name = module->Name + "." + slot;
        } else {
            name = OrdinalName(module->Name, rel.Value);
        }
        // The cut comes before the search for duplicates, so long names that differ past the limit
        // count as one.
        if (name.size() > MaxNameLength) name.resize(MaxNameLength);
        std::vector<ImportedFunction>& functions = f.Finds.ImportedFunctions[rel.Target - 1];
        if (std::any_of(functions.begin(), functions.end(), [&](const ImportedFunction& g) { return g.Name == name; }))
            continue;
        if (functions.size() >= MaxCollectedFunctions) continue;
        functions.push_back({.Hint = rel.Value, .Name = name});
    }
}

const Relocation* FixupAt(const SegmentFixups& f, std::uint32_t offset) {
    if (f.Relocations.empty() || offset >= FixupMapEntries) return nullptr;
    const std::uint32_t r = f.Walk.RelocationBuffer[offset];
    return r == 0 ? nullptr : &f.Relocations[r - 1];
}

std::optional<std::string> FixupDataText(const SegmentFixups& f, std::uint32_t offset) {
    const Relocation* rel = FixupAt(f, offset);
    if (!rel || rel->Type != 1 || (rel->Source != 5 && rel->Source != 2)) return std::nullopt;
    return std::string(rel->Source == 5 ? "dw OFFSET ADDR of " : "dw SEG ADDR of ") +
           ImportedName(f, rel->Target, rel->Value);
}

std::optional<RelocatedText> RelocatedOperand(const SegmentFixups& f, const DecodeContext& c,
                                              std::uint32_t opcodeOffset, std::uint32_t lastOffset) {
    const ImageTables& image = f.Image;
    bool far = true;
    // A record right after the opcode byte fixes up an operand that directly follows it. Otherwise
    // 3 and 4 bytes on are tried, within the instruction: the segment word of a far pointer, or an
    // immediate after a ModRM byte and a displacement.
    const Relocation* rel = FixupAt(f, opcodeOffset + 1);
    if (!rel) {
        far = false;
        for (std::uint32_t k : {3u, 4u})
            if (!rel && opcodeOffset + k <= lastOffset) rel = FixupAt(f, opcodeOffset + k);
    }
    if (!rel) return std::nullopt;
    // For C7 the record is found 3 or 4 bytes on, yet the word is a plain immediate and not half
    // of a far pointer, so it must take the segment text below.
    if (c.Decoder.OpcodeByte == 0xC7 || c.Decoder.OpcodeByte == 0xBF) far = true;
    const std::uint16_t o = rel->Value;
    const std::uint16_t entry = std::min<std::uint32_t>(o, MaxNeEntries - 1);
    char text[160];
    std::size_t cut = 4;
    bool import = false;
    if (rel->Source == 3 && IsImportType(rel->Type)) {
        cut = 9;
        import = true;
        std::snprintf(text, sizeof text, "%s", ImportedName(f, rel->Target, o).c_str());
    } else if (rel->Source == 3 && rel->Type == 0) {
        cut = 9;
        // With a movable entry, Value is an ordinal to look up: ordinal 3, held as segment 2 and
        // offset 0x1A0, gives "0002.01A0h". The index was clamped above to stay inside the entry
        // tables.
        if (rel->Target == 0xFF)
            std::snprintf(text, sizeof text, "%04d.%04Xh", image.EntrySegment[entry], image.EntryOffset[entry]);
        else
            std::snprintf(text, sizeof text, "%04d.%04Xh", rel->Target, o);
    } else if (rel->Source == 5 && rel->Type == 0) {
        std::snprintf(text, sizeof text, "WORD_VALUE_AT_ADDRESS %04d.%04Xh", rel->Target, o);
    } else if ((rel->Source == 5 || rel->Source == 2) && IsImportType(rel->Type)) {
        import = true;
        std::snprintf(text, sizeof text, "%s%s", rel->Source == 5 ? "OFFSET ADDR of " : "SEGMENT ADDR of ",
                      ImportedName(f, rel->Target, o).c_str());
    } else if (rel->Source == 2 && rel->Type == 0) {
        if (rel->Target == 0xFF) {
            std::snprintf(text, sizeof text, "SEG ADDR of Segment %04d", image.EntrySegment[entry]);
        } else if (far) {
            std::snprintf(text, sizeof text, "SEG ADDR of Segment %04lu", static_cast<unsigned long>(rel->Target));
        } else {
            // The record covers just the segment word of a far pointer, so the whole pointer is
            // rewritten with the offset taken from the code. For 9A 34 12 00 00 with target 2, the
            // bytes at last - 3 and last - 2 are 34 12, which gives "0002.1234".
            cut = 9;
            const std::uint32_t last = lastOffset - image.CodeRva;
            std::snprintf(text, sizeof text, "%04d.%04X", rel->Target,
                          CodeByte(c, last - 3) | (CodeByte(c, last - 2) << 8));
        }
    } else {
        return std::nullopt;
    }
    return RelocatedText{cut, text, import};
}

} // namespace zorbix
