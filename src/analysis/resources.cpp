#include "analysis/resources.h"

#include <algorithm>
#include <string_view>

#include "analysis/ne_reader.h"
#include "analysis/pe_reader.h"
#include "base/capacities.h"

namespace zorbix {

namespace {

// Where the data of the entries comes from: the bytes read of the object that holds the tree
// (none for NE), else the file, one entry at a time.
struct DataSource {
    const InputData& In;
    ByteReader Object;
    std::uint64_t ObjectOffset = 0; // the file offset of Object's first byte
    std::vector<std::uint8_t> Scratch;
};

// The bytes of e's data that the file holds, at most limit of them.
ByteReader EntryBytes(DataSource& source, const ResourceEntry& e, std::uint64_t limit) {
    const std::uint64_t size = std::min<std::uint64_t>(e.Size, limit);
    if (e.FileOffset >= source.ObjectOffset && source.Object.Has(e.FileOffset - source.ObjectOffset, size))
        return ByteReader{source.Object.Data + (e.FileOffset - source.ObjectOffset), size};
    source.Scratch.resize(size);
    source.Scratch.resize(ReadInputInto(source.In, e.FileOffset, source.Scratch));
    return ByteReader{source.Scratch.data(), source.Scratch.size()};
}

bool IsDecoded(const ResourceEntry& e) {
    using namespace ResourceTypes;
    if (e.Type.HasName) return false;
    switch (e.Type.Number) {
    case String:
    case Dialog:
    case Menu:
    case Accelerators:
    case Version:
    case Manifest:
        return true;
    default:
        return false;
    }
}

template <typename T, typename Decode>
bool DecodeInto(std::vector<Decoded<T>>& out, std::uint32_t entry, Decode&& decode) {
    Decoded<T> d;
    d.Entry = entry;
    d.Whole = decode(d.Value);
    out.push_back(std::move(d));
    return out.back().Whole;
}

bool DecodeEntry(ResourceSet& set, std::uint32_t index, const ByteReader& data) {
    const ResourceEntry& e = set.Tree.Entries[index];
    const ResourceFormat f = set.Format;
    switch (e.Type.Number) {
    case ResourceTypes::String:
        return DecodeStringBlock(data, f, e.Name.HasName ? 0 : e.Name.Number, e.Language, set.Strings);
    case ResourceTypes::Dialog:
        return DecodeInto(set.Dialogs, index, [&](DialogTemplate& d) { return DecodeDialog(data, f, d); });
    case ResourceTypes::Menu:
        return DecodeInto(set.Menus, index, [&](MenuTemplate& m) { return DecodeMenu(data, f, m); });
    case ResourceTypes::Accelerators:
        return DecodeInto(set.Accelerators, index,
                          [&](std::vector<Accelerator>& a) { return DecodeAccelerators(data, f, a); });
    case ResourceTypes::Version:
        return DecodeInto(set.Versions, index, [&](VersionInfo& v) { return DecodeVersion(data, f, v); });
    default: // the manifest: UTF-8 text
        return DecodeInto(set.Manifests, index, [&](std::u16string& text) {
            text = Utf8Text(std::string_view(reinterpret_cast<const char*>(data.Data), data.Size));
            return true;
        });
    }
}

// Decodes the entries of the types above whose data the file has, until MaxResourceDecodeBytes
// have been decoded.
void DecodeResources(ResourceSet& set, DataSource& source) {
    std::uint64_t budget = MaxResourceDecodeBytes;
    for (std::uint32_t i = 0; i < set.Tree.Entries.size(); ++i) {
        const ResourceEntry& e = set.Tree.Entries[i];
        if (!IsDecoded(e) || !e.InFile) continue;
        const std::uint64_t held = std::min<std::uint64_t>(e.Size, source.In.InputFileSize - e.FileOffset);
        if (held > budget) {
            set.DecodeLimitReached = true;
            break;
        }
        budget -= held;
        if (!DecodeEntry(set, i, EntryBytes(source, e, held))) ++set.CutShort;
    }
    std::stable_sort(set.Strings.begin(), set.Strings.end(),
                     [](const StringResource& a, const StringResource& b) { return a.Id < b.Id; });
}

template <typename T>
const Decoded<T>* FindNumbered(const ResourceSet& set, const std::vector<Decoded<T>>& list, std::uint16_t id) {
    for (const Decoded<T>& d : list) {
        const ResourceId& name = set.Tree.Entries[d.Entry].Name;
        if (!name.HasName && name.Number == id) return &d;
    }
    return nullptr;
}

} // namespace

ResourceSet ReadPeResources(const InputData& in, const ImageTables& image) {
    ResourceSet set;
    set.Format = ResourceFormat::Pe;
    if (image.ResourceDirectoryRva == 0) return set;
    const int index = FindPeObjectHolding(image, image.ResourceDirectoryRva);
    if (index < 0) {
        set.Tree.Damage = ResourceDamage::Outside;
        return set;
    }
    const ObjectEntry& o = image.ObjectTable[index];
    std::vector<std::uint8_t> bytes(std::min<std::size_t>(o.RawSize, MaxResourceTreeBytes));
    bytes.resize(ReadInputInto(in, o.RawOffset, bytes));
    const PeRegion object{ByteReader{bytes.data(), bytes.size()}, o.Rva};
    set.Tree = ReadPeResourceTree(object, image.ResourceDirectoryRva, image, in.InputFileSize);
    DataSource source{in, object.Data, o.RawOffset, {}};
    DecodeResources(set, source);
    return set;
}

ResourceSet ReadNeResources(const InputData& in, const ImageTables& image) {
    ResourceSet set;
    set.Format = ResourceFormat::Ne;
    const ByteReader header = NeHeaderReader(image);
    const std::uint16_t table = header.U16Or(NeResourceTableField);
    const std::uint16_t residentNames = header.U16Or(NeResidentNamesField);
    // The table lies before the resident names; a file that has none has them start there.
    if (table == residentNames) return set;
    const std::uint32_t length = residentNames > table ? residentNames - table : DetectionBufferSize;
    std::vector<std::uint8_t> bytes(length);
    bytes.resize(ReadInputInto(in, std::uint64_t{image.NewHeaderOffset} + table, bytes));
    set.Tree = ReadNeResourceTable(ByteReader{bytes.data(), bytes.size()}, in.InputFileSize);
    DataSource source{in, {}, 0, {}};
    DecodeResources(set, source);
    return set;
}

const ResourceEntry& EntryOf(const ResourceSet& set, std::uint32_t entry) { return set.Tree.Entries[entry]; }

const ResourceEntry* FindEntry(const ResourceSet& set, std::uint16_t type, std::uint16_t id) {
    for (const ResourceEntry& e : set.Tree.Entries)
        if (!e.Type.HasName && e.Type.Number == type && !e.Name.HasName && e.Name.Number == id) return &e;
    return nullptr;
}

const StringResource* FindString(const ResourceSet& set, std::uint16_t id) {
    auto it = std::lower_bound(set.Strings.begin(), set.Strings.end(), id,
                               [](const StringResource& s, std::uint16_t v) { return s.Id < v; });
    return it != set.Strings.end() && it->Id == id ? &*it : nullptr;
}

const Decoded<DialogTemplate>* FindDialogTemplate(const ResourceSet& set, std::uint16_t id) {
    return FindNumbered(set, set.Dialogs, id);
}

const Decoded<MenuTemplate>* FindMenuTemplate(const ResourceSet& set, std::uint16_t id) {
    return FindNumbered(set, set.Menus, id);
}

std::vector<ControlPlace> FindControls(const ResourceSet& set, std::uint32_t id) {
    std::vector<ControlPlace> places;
    for (std::uint32_t d = 0; d < set.Dialogs.size(); ++d) {
        const std::vector<DialogControl>& controls = set.Dialogs[d].Value.Controls;
        for (std::uint32_t c = 0; c < controls.size(); ++c)
            if (controls[c].Id == id) places.push_back({d, c});
    }
    return places;
}

std::vector<MenuItemPlace> FindMenuItems(const ResourceSet& set, std::uint32_t id) {
    std::vector<MenuItemPlace> places;
    for (std::uint32_t m = 0; m < set.Menus.size(); ++m) {
        const std::vector<MenuItem>& items = set.Menus[m].Value.Items;
        for (std::uint32_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = items[i];
            // The popups of standard menus have no id to match.
            const bool hasId = !item.Separator && (!item.Popup || set.Menus[m].Value.Extended);
            if (hasId && item.Id == id) places.push_back({m, i});
        }
    }
    return places;
}

} // namespace zorbix
