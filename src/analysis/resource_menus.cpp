#include "analysis/resource_menus.h"

#include "base/capacities.h"

namespace zorbix {

namespace {

constexpr std::uint16_t PopupFlag = 0x0010;     // MF_POPUP
constexpr std::uint16_t LastFlag = 0x0080;      // MF_END
constexpr std::uint32_t SeparatorFlag = 0x0800; // MF_SEPARATOR, MFT_SEPARATOR
constexpr std::uint16_t ExtendedPopup = 0x01;
constexpr std::uint16_t ExtendedLast = 0x80;
constexpr std::uint16_t ExtendedVersion = 1;

// Where the items of a level are: for each open popup, whether it was the last item of its own
// level, so that its level closes with it.
struct Levels {
    std::uint8_t Depth = 0;
    bool LastOfLevel[MaxResourceNesting] = {};

    bool Open(bool last) {
        if (Depth + 1u >= MaxResourceNesting) return false;
        LastOfLevel[Depth++] = last;
        return true;
    }
    // After the last item of a level: true when that closes the whole menu.
    bool Close() {
        while (Depth > 0)
            if (!LastOfLevel[--Depth]) return false;
        return true;
    }
};

// Both standard forms: flags, an id unless the item opens a popup, the text.
bool DecodeStandardMenu(const ByteReader& r, ResourceFormat format, MenuTemplate& m) {
    std::uint64_t at = 4 + std::uint64_t{r.U16Or(2)};
    Levels levels;
    for (;;) {
        MenuItem item;
        std::uint16_t flags, id = 0;
        if (!r.U16(at, flags)) return false;
        at += 2;
        item.Popup = (flags & PopupFlag) != 0;
        if (!item.Popup) {
            if (!r.U16(at, id)) return false;
            at += 2;
        }
        const bool read = ReadText(r, format, at, item.Text);
        item.Depth = levels.Depth;
        item.Flags = flags;
        item.Id = id;
        item.Separator = (flags & SeparatorFlag) || (!item.Popup && id == 0 && item.Text.empty());
        m.Items.push_back(std::move(item));
        if (!read) return false;
        const bool last = (flags & LastFlag) != 0;
        if (m.Items.back().Popup) {
            if (!levels.Open(last)) return false;
        } else if (last && levels.Close()) {
            return true;
        }
    }
}

std::uint64_t AlignFour(std::uint64_t at) { return (at + 3) & ~std::uint64_t{3}; }

// Type, state, id, a word that marks popups and last items, the text; a popup's help id before
// its items.
bool DecodeExtendedMenu(const ByteReader& r, MenuTemplate& m) {
    m.Extended = true;
    std::uint64_t at = 4 + std::uint64_t{r.U16Or(2)};
    Levels levels;
    for (;;) {
        at = AlignFour(at);
        if (!r.Has(at, 14)) return false;
        MenuItem item;
        item.Flags = r.U32Or(at);
        item.State = r.U32Or(at + 4);
        item.Id = r.U32Or(at + 8);
        const std::uint16_t info = r.U16Or(at + 12);
        at += 14;
        const bool read = ReadWideText(r, at, item.Text);
        item.Depth = levels.Depth;
        item.Popup = (info & ExtendedPopup) != 0;
        item.Separator = (item.Flags & SeparatorFlag) != 0;
        m.Items.push_back(std::move(item));
        if (!read) return false;
        const bool last = (info & ExtendedLast) != 0;
        if (info & ExtendedPopup) {
            at = AlignFour(at) + 4; // the popup's help id
            if (!levels.Open(last)) return false;
        } else if (last && levels.Close()) {
            return true;
        }
    }
}

} // namespace

bool DecodeMenu(const ByteReader& data, ResourceFormat format, MenuTemplate& out) {
    out = {};
    if (format == ResourceFormat::Pe && data.U16Or(0) == ExtendedVersion) return DecodeExtendedMenu(data, out);
    return DecodeStandardMenu(data, format, out);
}

} // namespace zorbix
