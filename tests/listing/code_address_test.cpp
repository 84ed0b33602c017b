// The address field of each listing kind: the formatter against the formats the listing is
// defined by, the parser as its exact inverse, and the flat listings' base.
#include "listing/code_address.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/image_tables.h"

namespace zorbix {
namespace {

// The field as the formatted print of its kind writes it.
std::string PrintedField(const CodeAddress& a) {
    char text[32];
    if (a.Kind == ListingKind::Flat64)
        std::snprintf(text, sizeof text, ":%016llX", static_cast<unsigned long long>(a.Offset));
    else if (a.Kind == ListingKind::Flat32)
        std::snprintf(text, sizeof text, ":%08X", static_cast<unsigned>(a.Offset));
    else
        std::snprintf(text, sizeof text, ":%04lu.%04X", static_cast<unsigned long>(a.Segment),
                      static_cast<unsigned>(a.Offset));
    return text;
}

TEST(CodeAddress, FieldsAreThePrintedFormatsAndParseBackToTheSameAddress) {
    const std::uint64_t flat32[] = {0, 1, 0x9, 0xA, 0xFF, 0x100, 0x401000, 0x7FFFFFFF, 0x89ABCDEF, 0xFFFFFFFF};
    const std::uint64_t flat64[] = {0, 0x140001000, 0x7FF6A1B2C3D4, 0x8000000000000000, 0xFEDCBA9876543210, UINT64_MAX};
    std::vector<CodeAddress> addresses;
    for (std::uint64_t v : flat32)
        addresses.push_back(FlatAddress(ListingKind::Flat32, v));
    for (std::uint64_t v : flat64)
        addresses.push_back(FlatAddress(ListingKind::Flat64, v));
    for (std::uint32_t segment : {0u, 1u, 9u, 10u, 99u, 100u, 300u, 9999u})
        for (std::uint32_t offset : {0u, 0x1Au, 0x100u, 0xABCDu, 0xFFFFu})
            addresses.push_back(SegmentAddress(segment, offset));
    for (const CodeAddress& a : addresses) {
        const std::string printed = PrintedField(a);
        SCOPED_TRACE(printed);
        char out[32];
        const std::size_t n = PutAddressField(out, a);
        ASSERT_EQ(n, AddressFieldWidth(a.Kind));
        EXPECT_EQ(std::string(out, n), printed);
        EXPECT_EQ(AddressField(a), printed);
        EXPECT_EQ(AddressText(a), printed.substr(1));
        EXPECT_EQ(PutAddressText(out, a), AddressTextLength(a.Kind));
        EXPECT_EQ(LineAddress(a.Kind, printed + " 90                      nop"), a);
        EXPECT_EQ(ParseAddressText(a.Kind, printed.substr(1)), a);
    }
}

TEST(CodeAddress, AFlat32AddressKeepsItsLow32BitsAndASegmentOffsetItsLow16InTheField) {
    EXPECT_EQ(FlatAddress(ListingKind::Flat32, 0x1'0040'1000), FlatAddress(ListingKind::Flat32, 0x401000));
    EXPECT_EQ(AddressField(FlatAddress(ListingKind::Flat32, 0x1'0040'1000)), ":00401000");
    // A 16-bit listing's kind gives header addresses the flat 32-bit form.
    EXPECT_EQ(FlatAddress(ListingKind::Seg16, 0x401000), FlatAddress(ListingKind::Flat32, 0x401000));
    EXPECT_EQ(SegmentAddress(1, 0x10100), SegmentAddress(1, 0x100));
    CodeAddress past = SegmentAddress(1, 0xFFF8);
    past.Offset += 8; // a hex display row past the segment's end
    EXPECT_EQ(AddressField(past), ":0001.0000");
}

TEST(CodeAddress, OnlyTheExactFieldOfTheKindParses) {
    const struct {
        ListingKind Kind;
        const char* Line;
    } refused[] = {
        {ListingKind::Flat32, ""},
        {ListingKind::Flat32, ":0040100"},    // too short
        {ListingKind::Flat32, "00401000 90"}, // no colon
        {ListingKind::Flat32, ":0040100a"},   // lower case: never written
        {ListingKind::Flat32, ":0040100G"},
        {ListingKind::Flat32, ": 0401000"},
        {ListingKind::Flat32, "* Reference To: KERNEL32.ExitProcess"},
        {ListingKind::Flat64, ":00401000 90                      nop"}, // a 32-bit field
        {ListingKind::Flat64, ":000000014000100g"},
        {ListingKind::Seg16, ":00401000 90"},
        {ListingKind::Seg16, ":0001:0010"},
        {ListingKind::Seg16, ":000A.0010"}, // the segment is decimal
        {ListingKind::Seg16, ":0001.001g"},
        {ListingKind::Seg16, ":1.0010 90"},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(LineAddress(r.Kind, r.Line)) << '"' << r.Line << '"';
    // Operands and dialog texts are the whole text, without the colon.
    EXPECT_FALSE(ParseAddressText(ListingKind::Flat32, "004010001"));
    EXPECT_FALSE(ParseAddressText(ListingKind::Flat32, "0040100"));
    EXPECT_FALSE(ParseAddressText(ListingKind::Flat32, ":0040100"));
    EXPECT_FALSE(ParseAddressText(ListingKind::Seg16, "0001.0010h"));
    EXPECT_EQ(ParseAddressText(ListingKind::Seg16, "0003.0010"), SegmentAddress(3, 0x10));
    // What follows the field on a line does not count.
    EXPECT_EQ(LineAddress(ListingKind::Flat32, ":00401000xyz"), FlatAddress(ListingKind::Flat32, 0x401000));
}

TEST(CodeAddress, AddressesOfAKindOrderAsTheirFields) {
    // Segment before offset, numbers rather than digits.
    EXPECT_LT(SegmentAddress(9, 0xFFFF), SegmentAddress(10, 0));
    EXPECT_LT(SegmentAddress(2, 0x0FFF), SegmentAddress(2, 0x1000));
    EXPECT_LT(FlatAddress(ListingKind::Flat64, 0xFFFFFFFF), FlatAddress(ListingKind::Flat64, 0x100000000));
    EXPECT_LT(FlatAddress(ListingKind::Flat32, 0x00401FFF), FlatAddress(ListingKind::Flat32, 0x00402000));
}

TEST(CodeAddress, FlatListingsShowWalkAddressesWithTheImagesBase) {
    ImageTables pe32;
    pe32.ImageBase = 0x400000;
    EXPECT_EQ(FlatCodeAddress(pe32, 0x401000), FlatAddress(ListingKind::Flat32, 0x401000));
    EXPECT_EQ(FlatWalkAddress(pe32, FlatAddress(ListingKind::Flat32, 0x401000)), 0x401000u);

    ImageTables pe64;
    pe64.IsPe32Plus = true;
    pe64.ImageBase64 = 0x140000000;
    const CodeAddress shown = FlatCodeAddress(pe64, 0x1005);
    EXPECT_EQ(AddressField(shown), ":0000000140001005");
    EXPECT_EQ(FlatWalkAddress(pe64, shown), 0x1005u);
    EXPECT_EQ(FlatWalkAddress(pe64, *LineAddress(ListingKind::Flat64, ":0000000140003000 C3")), 0x3000u);
}

} // namespace
} // namespace zorbix
