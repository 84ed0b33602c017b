#include "analysis/resource_version.h"

#include <algorithm>

namespace zorbix {

namespace {

constexpr std::uint32_t FixedSignature = 0xFEEF04BD;
constexpr std::uint64_t FixedSize = 52;

std::uint64_t AlignFour(std::uint64_t at) { return (at + 3) & ~std::uint64_t{3}; }

// A block: its length, its key, where its value is and how long, and where its children start.
// PE: length, value length (in UTF-16 units for a text), type (1: text), key; NE: length, value
// length in bytes, key.
struct Block {
    std::uint64_t End = 0;
    std::u16string Key;
    std::uint64_t Value = 0;
    std::uint64_t ValueBytes = 0;
    std::uint64_t Children = 0;
};

// The block at `at`, which the block it lies in ends at limit. False for a block that cannot be
// read whole; a block of a length below its header ends its list.
bool ReadBlock(const ByteReader& r, ResourceFormat format, std::uint64_t at, std::uint64_t limit, Block& b) {
    const bool pe = format == ResourceFormat::Pe;
    std::uint16_t length, valueLength;
    if (!r.U16(at, length) || !r.U16(at + 2, valueLength) || length < (pe ? 6u : 4u)) return false;
    b.End = at + length;
    if (b.End > limit) return false;
    const ByteReader inside{r.Data, b.End};
    std::uint64_t key = at + (pe ? 6 : 4);
    if (!ReadText(inside, format, key, b.Key)) return false;
    b.Value = AlignFour(key);
    const bool text = pe && r.U16Or(at + 4) == 1;
    b.ValueBytes = std::min<std::uint64_t>(text ? 2 * std::uint64_t{valueLength} : valueLength,
                                           b.End > b.Value ? b.End - b.Value : 0);
    b.Children = AlignFour(b.Value + b.ValueBytes);
    return true;
}

// Calls take(child) for each child of parent; false when one cannot be read.
template <typename Take>
bool ForEachChild(const ByteReader& r, ResourceFormat format, const Block& parent, Take&& take) {
    for (std::uint64_t at = parent.Children; at < parent.End;) {
        Block child;
        if (!ReadBlock(r, format, at, parent.End, child)) return false;
        if (!take(child)) return false;
        at = AlignFour(child.End);
    }
    return true;
}

// A text value: up to its terminator, within its length.
std::u16string ValueText(const ByteReader& r, ResourceFormat format, const Block& b) {
    const ByteReader value{r.Data, b.Value + b.ValueBytes};
    std::uint64_t at = b.Value;
    std::u16string text;
    ReadText(value, format, at, text);
    return text;
}

void ReadFixed(const ByteReader& r, const Block& root, VersionInfo& v) {
    if (root.ValueBytes < FixedSize || r.U32Or(root.Value) != FixedSignature) return;
    v.HasFixed = true;
    v.FileVersionHigh = r.U32Or(root.Value + 8);
    v.FileVersionLow = r.U32Or(root.Value + 12);
    v.ProductVersionHigh = r.U32Or(root.Value + 16);
    v.ProductVersionLow = r.U32Or(root.Value + 20);
    v.FileFlags = r.U32Or(root.Value + 28);
    v.FileOs = r.U32Or(root.Value + 32);
    v.FileType = r.U32Or(root.Value + 36);
}

} // namespace

bool DecodeVersion(const ByteReader& data, ResourceFormat format, VersionInfo& out) {
    out = {};
    Block root;
    if (!ReadBlock(data, format, 0, data.Size, root)) return false;
    ReadFixed(data, root, out);
    return ForEachChild(data, format, root, [&](const Block& part) {
        if (part.Key == u"StringFileInfo")
            return ForEachChild(data, format, part, [&](const Block& table) {
                return ForEachChild(data, format, table, [&](const Block& s) {
                    out.Strings.push_back({table.Key, s.Key, ValueText(data, format, s)});
                    return true;
                });
            });
        if (part.Key == u"VarFileInfo")
            return ForEachChild(data, format, part, [&](const Block& var) {
                if (var.Key == u"Translation")
                    for (std::uint64_t at = var.Value; at + 4 <= var.Value + var.ValueBytes; at += 4)
                        out.Translations.push_back(data.U32Or(at));
                return true;
            });
        return true;
    });
}

} // namespace zorbix
