#include "analysis/resource_accelerators.h"

namespace zorbix {

bool DecodeAccelerators(const ByteReader& data, ResourceFormat format, std::vector<Accelerator>& out) {
    out.clear();
    const std::uint64_t size = format == ResourceFormat::Pe ? 8 : 5;
    for (std::uint64_t at = 0; data.Has(at, size); at += size) {
        Accelerator a;
        if (format == ResourceFormat::Pe) {
            a.Flags = static_cast<std::uint8_t>(data.U16Or(at));
            a.Key = data.U16Or(at + 2);
            a.Command = data.U16Or(at + 4);
        } else {
            a.Flags = data.Data[at];
            a.Key = data.U16Or(at + 1);
            a.Command = data.U16Or(at + 3);
        }
        out.push_back(a);
        if (a.Flags & AcceleratorFlags::Last) return true;
    }
    return false;
}

} // namespace zorbix
