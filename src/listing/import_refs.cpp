#include "listing/import_refs.h"

#include <algorithm>
#include <cstdio>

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

bool ImportThunkReference(WalkRecords& s, const ImportSlotIndex& index, std::uint32_t displacement,
                          std::uint32_t lastIndex) {
    const DecodeContext& c = s.Decode;
    std::uint32_t t = lastIndex + displacement + 1;
    if (lastIndex > s.Image.CodeSize) t += s.Image.SecondCodeRva - s.Image.CodeSize - s.Image.CodeRva;
    if (t > s.Image.CodeSize) {
        if (!s.Image.HasSecondCodeObject) return false;
        const std::uint32_t t2 = t + s.Image.CodeRva - s.Image.SecondCodeRva + s.Image.CodeSize;
        if (t2 >= s.Walk.WalkLength) return false;
        t = t2;
    }
    if (CodeByte(c, t) != 0xFF || CodeByte(c, t + 1) != 0x25) return false;
    return ImportSlotReference(s.Walk.NoteText, index, CodeDword(c, t + 2));
}

} // namespace zorbix
