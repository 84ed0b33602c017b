#include "listing/import_refs.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "decoder/code_bytes.h"

namespace zorbix {

ImportSlotIndex BuildImportSlotIndex(const ImageTables& image) {
    ImportSlotIndex index;
    const std::uint32_t modules = std::min<std::uint32_t>(image.ImportModuleCount, MaxImportModules);
    for (std::uint32_t m = 0; m < modules; ++m) {
        const ImportModule& module = image.ImportTable[m];
        const std::size_t count = std::min<std::size_t>(module.FunctionCount, module.Functions.size());
        for (std::size_t f = 0; f < count; ++f) {
            const ImportedFunction& fn = module.Functions[f];
            char line[512];
            int n = std::snprintf(line, sizeof line, "* Reference To: %s, Ord:%04Xh in %s", fn.Name.c_str(), fn.Hint,
                                  module.Name.c_str());
            n = std::clamp(n, 0, static_cast<int>(MaxLineLength));
            index.Entries.push_back({fn.SlotAddress, std::string(line, static_cast<std::size_t>(n))});
        }
    }
    std::stable_sort(index.Entries.begin(), index.Entries.end(),
                     [](const ImportSlotIndex::Entry& a, const ImportSlotIndex::Entry& b) { return a.Slot < b.Slot; });
    return index;
}

bool ImportSlotReference(std::string& noteText, const ImportSlotIndex& index, std::uint32_t slot) {
    auto it = std::lower_bound(index.Entries.begin(), index.Entries.end(), slot,
                               [](const ImportSlotIndex::Entry& e, std::uint32_t v) { return e.Slot < v; });
    if (it == index.Entries.end() || it->Slot != slot) {
        noteText.clear();
        return false;
    }
    noteText = it->Reference;
    return true;
}

namespace {

// The buffer index that a relative call or jump lands on, taken in the code objects as the
// 32-bit walk takes it; nullopt when it lies outside them. Arithmetic wraps in 32 bits, so
// targets before the code or between the objects are rejected as large indices.
std::optional<std::uint32_t> BranchTargetIndex(const WalkRecords& s, std::uint32_t displacement,
                                               std::uint32_t lastIndex) {
    std::uint32_t t = lastIndex + displacement + 1;
    if (lastIndex > s.Image.CodeSize) t += s.Image.SecondCodeRva - s.Image.CodeSize - s.Image.CodeRva;
    if (t > s.Image.CodeSize) {
        if (!s.Image.HasSecondCodeObject) return std::nullopt;
        const std::uint32_t t2 = t + s.Image.CodeRva - s.Image.SecondCodeRva + s.Image.CodeSize;
        if (t2 >= s.Walk.WalkLength) return std::nullopt;
        t = t2;
    }
    return t;
}

} // namespace

bool ImportThunkReference(WalkRecords& s, const ImportSlotIndex& index, std::uint32_t displacement,
                          std::uint32_t lastIndex) {
    const DecodeContext& c = s.Decode;
    const std::optional<std::uint32_t> t = BranchTargetIndex(s, displacement, lastIndex);
    if (!t || CodeByte(c, *t) != 0xFF || CodeByte(c, *t + 1) != 0x25) return false;
    return ImportSlotReference(s.Walk.NoteText, index, CodeDword(c, *t + 2));
}

bool ImportThunkReference64(WalkRecords& s, const ImportSlotIndex& index, std::uint32_t displacement,
                            std::uint32_t lastIndex) {
    const DecodeContext& c = s.Decode;
    const std::optional<std::uint32_t> t = BranchTargetIndex(s, displacement, lastIndex);
    if (!t) return false;
    // jmp qword ptr [rip+x], with or without REX.W: FF 25 or 48 FF 25 and the displacement.
    const std::uint32_t rex = CodeByte(c, *t) == 0x48 ? 1 : 0;
    if (CodeByte(c, *t + rex) != 0xFF || CodeByte(c, *t + rex + 1) != 0x25) return false;
    const std::uint32_t thunkLength = rex + 6;
    // The thunk's RVA, in the first code object or, past its bytes, in the second.
    const std::uint32_t thunk =
        *t < s.Image.CodeSize ? s.Image.CodeRva + *t : s.Image.SecondCodeRva + (*t - s.Image.CodeSize);
    const std::uint64_t slot =
        std::uint64_t{thunk} + thunkLength + static_cast<std::int32_t>(CodeDword(c, *t + rex + 2));
    return slot <= UINT32_MAX && ImportSlotReference(s.Walk.NoteText, index, static_cast<std::uint32_t>(slot));
}

} // namespace zorbix
