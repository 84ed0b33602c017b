/*
 * Pages through the data of the input file, one data object or, in NE files, one data segment at a
 * time. PressHexDataButton only moves the wanted page or segment in HexState; FollowHexDataButtons
 * compares these with the shown ones and calls RefreshHexData when they differ. RefreshHexData
 * reads the page, fills the window content and sets the page count that limits the next press, so
 * it must run before the page buttons can use the right limit.
 */
#include "view/hex_data_display.h"

#include <algorithm>
#include <cstdio>

#include "listing/code_address.h"
#include "view/hex_rows.h"

namespace zorbix {

namespace {

// The bytes the display pages through.
struct DataObject {
    // Zero in an empty DataObject, which gives a single page and no read.
    std::uint32_t Size = 0;
    std::uint64_t FileOffset = 0;
    std::uint32_t Segment = 0; // NE files: the segment's number; 0 when there is none
};

// NE files: the segment at the 1-based index of DataSegmentNumbers; none outside the table, so a
// file without data segments reads nothing.
DataObject DataObjectOf(const ImageTables& image, std::uint32_t index) {
    if (!image.IsNE) return {image.DataSize, image.DataFileOffset};
    const std::uint32_t count = std::min<std::uint32_t>(image.DataSegmentCount, MaxObjects);
    if (index == 0 || index > count) return {};
    // The index counts data segments only, while the number stored there counts all segments from
    // 1: if entry 1 holds 3, the data comes from ObjectTable[2].
    const std::uint32_t number = image.DataSegmentNumbers[index - 1];
    if (number == 0 || number > std::min<std::uint32_t>(image.ObjectCount, MaxObjects)) return {};
    const ObjectEntry& segment = image.ObjectTable[number - 1];
    return {segment.RawSize, segment.RawOffset, number};
}

std::string Caption(const ImageTables& image, const DataObject& data, std::uint32_t page, std::uint32_t pages) {
    char text[128];
    if (image.IsNE)
        std::snprintf(text, sizeof text, "Data Seg %d Size = %lu Bytes,  Page %d of %d", static_cast<int>(data.Segment),
                      static_cast<unsigned long>(data.Size), static_cast<int>(page), static_cast<int>(pages));
    else
        std::snprintf(text, sizeof text, "Data Object Size = %lu Bytes,  Page %d of %d",
                      static_cast<unsigned long>(data.Size), static_cast<int>(page), static_cast<int>(pages));
    return text;
}

// value moved by one within 1 ... last (0 when last is); false when it stood at the limit.
bool Step(std::uint32_t& value, bool forward, std::uint32_t last) {
    // At a limit the value is also pulled back into range: 5 stepped forward with last 3 becomes
    // 3, and the result is false. With last 0 both directions give 0.
    if (forward ? value >= last : value <= 1) {
        value = forward ? last : std::min<std::uint32_t>(1, last);
        return false;
    }
    forward ? ++value : --value;
    return true;
}

} // namespace

void StartHexDataPages(HexState& hex, const ImageTables& image) {
    // Index 0 means that no segment is chosen yet, and the display then starts at the last data
    // segment. It stays 0 when there are none.
    if (hex.DataSegmentIndex == 0) hex.DataSegmentIndex = image.DataSegmentCount;
    hex.HexDataPage = hex.HexDataShownPage = 1;
    // Wanted and shown values are made equal here, so FollowHexDataButtons sees no change until
    // the next press.
    hex.ShownDataSegmentIndex = hex.DataSegmentIndex;
}

bool PressHexDataButton(HexState& hex, const ImageTables& image, HexButton button) {
    switch (button) {
    case HexButton::PageBack:
        return Step(hex.HexDataPage, false, hex.HexDataPageCount);
    case HexButton::PageForward:
        return Step(hex.HexDataPage, true, hex.HexDataPageCount);
    case HexButton::SegmentBack:
        // Outside NE files the test stops before Step, so the index isn't touched.
        return image.IsNE && Step(hex.DataSegmentIndex, false, image.DataSegmentCount);
    case HexButton::SegmentForward:
        return image.IsNE && Step(hex.DataSegmentIndex, true, image.DataSegmentCount);
    }
    return false;
}

bool FollowHexDataButtons(HexState& hex, const ImageTables& image, const InputData& in) {
    // The segment is tested first: a new segment starts at page 1, whatever page was wanted in the
    // old one.
    if (image.IsNE && hex.DataSegmentIndex != hex.ShownDataSegmentIndex) {
        StartHexDataPages(hex, image);
    } else if (hex.HexDataPage != hex.HexDataShownPage) {
        hex.HexDataShownPage = hex.HexDataPage;
    } else {
        return false;
    }
    RefreshHexData(hex, image, in);
    return true;
}

void RefreshHexData(HexState& hex, const ImageTables& image, const InputData& in) {
    const DataObject data = DataObjectOf(image, hex.DataSegmentIndex);
    const std::uint32_t page = hex.HexDataPage;
    // The added 1 covers the rest after the full pages: data of two and a half pages gives 3, and
    // empty data still gives 1.
    hex.HexDataPageCount = data.Size / HexDataPageSize + 1;
    const bool last = page >= hex.HexDataPageCount;

    HexWindowContent& out = hex.DataContent;
    // The same limits as in PressHexDataButton, so a button is enabled only where a press would
    // move.
    out.PageBack = page > 1;
    out.PageForward = !last;
    out.SegmentBack = image.IsNE && hex.DataSegmentIndex > 1;
    out.SegmentForward = image.IsNE && hex.DataSegmentIndex < image.DataSegmentCount;

    // A page without a whole row shows one row of zero bytes.
    const std::uint32_t start = (page - 1) * HexDataPageSize;
    const std::uint32_t count = last ? data.Size % HexDataPageSize : HexDataPageSize;
    // Clears what the page before left in the block, so bytes that aren't read show as zero.
    hex.Block.assign(HexDataPageSize, 0);
    std::uint32_t got = 0;
    if (count > 0) {
        // The span is cut to count, so the last page doesn't read on into what follows the data in
        // the file.
        got = ReadInputInto(in, data.FileOffset + start, std::span(hex.Block).first(count));
        ++hex.BlocksRead;
    }
    // Whole rows only, and at least one, so BuildHexRows isn't handed an empty span.
    const std::uint32_t shown = std::max(got / HexRowBytes, 1u) * HexRowBytes;
    // Rows of NE files are addressed within their segment, others by the object's address.
    const CodeAddress first =
        image.IsNE ? SegmentAddress(data.Segment, start)
                   : FlatAddress(KindOfListing(image), image.ImageBase64 + image.ImageBase + image.DataRva + start);
    BuildHexRows(out.Rows, std::span(hex.Block).first(shown), first, HexRowStyle::Data);
    out.Caption = Caption(image, data, page, hex.HexDataPageCount);
}

} // namespace zorbix
