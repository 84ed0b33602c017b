#include "listing/import_refs.h"

#include <algorithm>
#include <cstdio>

#include "decoder/code_bytes.h"

namespace zorbix {

ImportSlotIndex BuildImportSlotIndex(const DisassemblyState& s) {
    ImportSlotIndex index;
    const std::uint32_t modules = std::min<std::uint32_t>(s.ImportModuleCount, MaxImportModules);
    for (std::uint32_t m = 0; m < modules; ++m) {
        const ImportModule& module = s.ImportTable[m];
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

bool ImportSlotReference(DisassemblyState& s, const ImportSlotIndex& index, std::uint32_t slot) {
    auto it = std::lower_bound(index.Entries.begin(), index.Entries.end(), slot,
                               [](const ImportSlotIndex::Entry& e, std::uint32_t v) { return e.Slot < v; });
    if (it == index.Entries.end() || it->Slot != slot) {
        s.NoteText.clear();
        return false;
    }
    s.NoteText = it->Reference;
    return true;
}

bool ImportThunkReference(DisassemblyState& s, const DecodeContext& c, const ImportSlotIndex& index,
                          std::uint32_t displacement, std::uint32_t lastIndex) {
    std::uint32_t t = lastIndex + displacement + 1;
    if (lastIndex > s.CodeSize) t += s.SecondCodeRva - s.CodeSize - s.CodeRva;
    if (t > s.CodeSize) {
        if (!s.HasSecondCodeObject) return false;
        const std::uint32_t t2 = t + s.CodeRva - s.SecondCodeRva + s.CodeSize;
        if (t2 >= s.WalkLength) return false;
        t = t2;
    }
    if (CodeByte(c, t) != 0xFF || CodeByte(c, t + 1) != 0x25) return false;
    return ImportSlotReference(s, index, CodeDword(c, t + 2));
}

} // namespace zorbix
