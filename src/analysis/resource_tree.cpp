#include "analysis/resource_tree.h"

#include <algorithm>
#include <array>

#include "analysis/pe_reader.h"
#include "base/capacities.h"

namespace zorbix {

namespace {

void Note(ResourceTree& tree, ResourceDamage damage) {
    if (tree.Damage == ResourceDamage::None) tree.Damage = damage;
}

// PE: a directory is 16 bytes (the two entry counts at its end) and its entries of 8 bytes; the
// high bit of an entry's name field marks a name, that of its data field a subdirectory. Offsets
// count from the root.
constexpr std::uint64_t DirectorySize = 16;
constexpr std::uint64_t DirectoryEntrySize = 8;
constexpr std::uint64_t DataEntrySize = 16;
constexpr std::uint32_t HighBit = 0x80000000;
enum Level { TypeLevel, NameLevel, LanguageLevel };

struct PeTreeWalk {
    const ByteReader& Data;
    std::uint64_t Root = 0; // position of the root directory in Data
    const ImageTables& Image;
    std::uint64_t FileSize = 0;
    ResourceTree& Tree;
    std::size_t EntriesRead = 0;
    std::array<std::uint32_t, 3> Path = {}; // the directories being read, by level
    ResourceEntry Current;                  // the type and the name of the directories above
    bool Stopped = false;
};

bool ReadPeName(const PeTreeWalk& w, std::uint32_t field, ResourceId& out) {
    if ((field & HighBit) == 0) {
        out = NumberedId(static_cast<std::uint16_t>(field));
        return true;
    }
    const std::uint64_t at = w.Root + (field & ~HighBit);
    std::uint16_t length;
    out = NamedId({});
    return w.Data.U16(at, length) && ReadCountedWideText(w.Data, at + 2, length, out.Name);
}

// Data of an RVA in an object's raw data is in the file; data in an object's memory only (as a
// packed program keeps it) is not.
void LocatePeData(const ImageTables& image, std::uint64_t fileSize, ResourceEntry& e) {
    const int index = FindPeObjectHolding(image, e.DataRva);
    if (index < 0) return;
    const ObjectEntry& o = image.ObjectTable[index];
    const std::uint32_t into = e.DataRva - o.Rva;
    if (into >= o.RawSize) return;
    e.FileOffset = std::uint64_t{o.RawOffset} + into;
    e.InFile = e.FileOffset < fileSize;
}

void AddPeData(PeTreeWalk& w, std::uint32_t offset, std::uint16_t language) {
    const std::uint64_t at = w.Root + offset;
    if (!w.Data.Has(at, DataEntrySize)) return Note(w.Tree, ResourceDamage::Outside);
    ResourceEntry e = w.Current;
    e.Language = language;
    e.DataRva = w.Data.U32Or(at);
    e.Size = w.Data.U32Or(at + 4);
    LocatePeData(w.Image, w.FileSize, e);
    w.Tree.Entries.push_back(std::move(e));
}

void ReadPeDirectory(PeTreeWalk& w, std::uint32_t offset, int level) {
    const std::uint64_t at = w.Root + offset;
    if (!w.Data.Has(at, DirectorySize)) return Note(w.Tree, ResourceDamage::Outside);
    std::uint64_t count = std::uint64_t{w.Data.U16Or(at + 12)} + w.Data.U16Or(at + 14);
    const std::uint64_t room = (w.Data.Size - at - DirectorySize) / DirectoryEntrySize;
    if (count > room) {
        Note(w.Tree, ResourceDamage::CountTooLarge);
        count = room;
    }
    w.Path[level] = offset;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (w.EntriesRead == MaxResourceEntries) {
            Note(w.Tree, ResourceDamage::TooMany);
            w.Stopped = true;
            return;
        }
        ++w.EntriesRead;
        const std::uint64_t entry = at + DirectorySize + i * DirectoryEntrySize;
        const std::uint32_t data = w.Data.U32Or(entry + 4);
        ResourceId id;
        if (!ReadPeName(w, w.Data.U32Or(entry), id)) {
            Note(w.Tree, ResourceDamage::Outside);
            continue;
        }
        if ((data & HighBit) == 0) {
            if (level == LanguageLevel)
                AddPeData(w, data, id.Number);
            else
                Note(w.Tree, ResourceDamage::Misplaced);
            continue;
        }
        const std::uint32_t sub = data & ~HighBit;
        if (level == LanguageLevel) {
            Note(w.Tree, ResourceDamage::TooDeep);
            continue;
        }
        if (std::find(w.Path.begin(), w.Path.begin() + level + 1, sub) != w.Path.begin() + level + 1) {
            Note(w.Tree, ResourceDamage::Loop);
            continue;
        }
        (level == TypeLevel ? w.Current.Type : w.Current.Name) = std::move(id);
        ReadPeDirectory(w, sub, level + 1);
        if (w.Stopped) return;
    }
}

// NE: type records of 8 bytes (type, count, 4 reserved bytes) each followed by its name records
// of 12 bytes (offset and length in alignment units, flags, id, 4 bytes used at run time); a
// zero type ends the table. A type or id with the high bit set is a number, else the offset of
// a counted name from the start of the table.
constexpr std::uint64_t NeTypeRecordSize = 8;
constexpr std::uint64_t NeNameRecordSize = 12;
constexpr std::uint16_t NeNumberBit = 0x8000;

bool ReadNeId(const ByteReader& table, std::uint16_t field, ResourceId& out) {
    if (field & NeNumberBit) {
        out = NumberedId(field & ~NeNumberBit);
        return true;
    }
    std::string name;
    if (!table.PascalText(field, 255, name)) return false;
    out = NamedId(AnsiText(name));
    return true;
}

} // namespace

std::string_view ResourceTypeName(std::uint16_t type) {
    using namespace ResourceTypes;
    switch (type) {
    case Cursor:
        return "Cursor";
    case Bitmap:
        return "Bitmap";
    case Icon:
        return "Icon";
    case Menu:
        return "Menu";
    case Dialog:
        return "Dialog";
    case String:
        return "String Table";
    case FontDirectory:
        return "Font Directory";
    case Font:
        return "Font";
    case Accelerators:
        return "Accelerators";
    case Data:
        return "Data";
    case MessageTable:
        return "Message Table";
    case CursorGroup:
        return "Cursor Group";
    case IconGroup:
        return "Icon Group";
    case Version:
        return "Version";
    case DialogInclude:
        return "Dialog Include";
    case PlugAndPlay:
        return "Plug and Play";
    case Vxd:
        return "VxD";
    case AnimatedCursor:
        return "Animated Cursor";
    case AnimatedIcon:
        return "Animated Icon";
    case Html:
        return "HTML";
    case Manifest:
        return "Manifest";
    default:
        return {};
    }
}

ResourceTree ReadPeResourceTree(const PeRegion& object, std::uint32_t rootRva, const ImageTables& image,
                                std::uint64_t fileSize) {
    ResourceTree tree;
    PeTreeWalk w{object.Data, object.Position(rootRva), image, fileSize, tree};
    ReadPeDirectory(w, 0, TypeLevel);
    return tree;
}

ResourceTree ReadNeResourceTable(const ByteReader& table, std::uint64_t fileSize) {
    ResourceTree tree;
    std::uint16_t shiftField;
    if (!table.U16(0, shiftField)) {
        if (table.Size != 0) Note(tree, ResourceDamage::Outside);
        return tree;
    }
    const unsigned shift = shiftField & 0x1F;
    std::size_t read = 0;
    for (std::uint64_t at = 2;;) {
        std::uint16_t type, count;
        if (!table.U16(at, type) || (type != 0 && !table.U16(at + 2, count))) {
            Note(tree, ResourceDamage::Outside); // no end to the table
            break;
        }
        if (type == 0) break;
        at += NeTypeRecordSize;
        ResourceEntry e;
        if (!ReadNeId(table, type, e.Type)) {
            Note(tree, ResourceDamage::Outside);
            at += count * NeNameRecordSize;
            continue;
        }
        const std::uint64_t room = at < table.Size ? (table.Size - at) / NeNameRecordSize : 0;
        const bool cut = count > room;
        if (cut) {
            Note(tree, ResourceDamage::CountTooLarge);
            count = static_cast<std::uint16_t>(room);
        }
        for (std::uint16_t i = 0; i < count; ++i, at += NeNameRecordSize) {
            if (read == MaxResourceEntries) {
                Note(tree, ResourceDamage::TooMany);
                return tree;
            }
            ++read;
            if (!ReadNeId(table, table.U16Or(at + 6), e.Name)) {
                Note(tree, ResourceDamage::Outside);
                continue;
            }
            e.FileOffset = std::uint64_t{table.U16Or(at)} << shift;
            e.Size = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::uint64_t{table.U16Or(at + 2)} << shift, UINT32_MAX));
            e.InFile = e.FileOffset < fileSize;
            tree.Entries.push_back(e);
        }
        if (cut) break;
    }
    return tree;
}

} // namespace zorbix
