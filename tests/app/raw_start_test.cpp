// The raw-binary question before a load: which files ask it, the arguments checked as the dialog
// checks its entries, and the dialog's 16-bit box kept from one load to the next.
#include "app/raw_start.h"

#include <gtest/gtest.h>

#include "fixtures/pe_builder.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using test::ScriptedHost;
using test::TempDir;

std::vector<unsigned char> Pe() {
    fixtures::PeImage image;
    image.Sections = {{.Name = ".text", .Rva = 0x1000, .Flags = fixtures::PeCode, .Data = {0xC3}}};
    return fixtures::BuildPe(image);
}

TEST(RawStart, ArgumentsAreCheckedAsTheDialogChecksItsEntry) {
    struct Case {
        const char* Name;
        std::vector<unsigned char> Bytes;
        std::string Offset;
        std::optional<bool> SixteenBit;
        bool Settled;
        std::optional<RawStart> Raw;
        std::vector<std::string> Messages;
    };
    const std::vector<unsigned char> raw(0x20, 0x90);
    const Case cases[] = {
        {"code.bin", raw, "10", std::nullopt, true, RawStart{0x10, false}, {}},
        {"code.bin", raw, "", true, true, RawStart{0, true}, {}},
        {"PROG.COM", raw, "1F", std::nullopt, true, RawStart{0x1F, true}, {}}, // a COM file's name: 16-bit
        {"prog.com", raw, "0", false, true, RawStart{0, false}, {}},           // unless 32-bit is named
        {"code.bin", raw, "2X", false, false, std::nullopt, {"Error: File Offset Entry 2X Is An Invalid Hex Number"}},
        {"code.bin",
         raw,
         "20",
         false,
         false,
         std::nullopt,
         {"Error: File Offset 20 Is Greater or Equal to File Size 20"}},
        // A file of a known format has no raw start, whatever the arguments say.
        {"prog.exe", Pe(), "2X", true, true, std::nullopt, {}},
        // Nor has one whose detection fails: the load tells of that itself.
        {"empty.com", {}, "0", true, true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Offset);
        TempDir dir;
        InputData in;
        ASSERT_TRUE(OpenInputFile(in, dir.Write(c.Name, c.Bytes)));
        ScriptedHost host;
        bool choice = false;
        std::optional<RawStart> got = RawStart{7, true}; // whatever a previous load left
        EXPECT_EQ(SettleRawStart(host, in, RawStartArguments{c.Offset, c.SixteenBit}, choice, got), c.Settled);
        EXPECT_EQ(got.has_value(), c.Raw.has_value());
        if (got && c.Raw) {
            EXPECT_EQ(got->Offset, c.Raw->Offset);
            EXPECT_EQ(got->SixteenBit, c.Raw->SixteenBit);
        }
        EXPECT_EQ(host.MessageLines(), c.Messages);
        EXPECT_TRUE(host.DialogsShown.empty());
        EXPECT_FALSE(choice); // the dialog's box is the dialog's alone
    }
}

TEST(RawStart, TheDialogStartsFromTheLastAnswerAndAComFileTicksItsBox) {
    TempDir dir;
    InputData bin, com;
    ASSERT_TRUE(OpenInputFile(bin, dir.Write("code.bin", std::vector<unsigned char>(0x40, 0x90))));
    ASSERT_TRUE(OpenInputFile(com, dir.Write("tool.com", std::vector<unsigned char>(0x40, 0x90))));
    ScriptedHost host;
    host.DialogEntries = {RawBinaryDialogData{"12G", true}, RawBinaryDialogData{"3F", true}, // bin, asked twice
                          std::nullopt,                                                      // bin, cancelled
                          RawBinaryDialogData{"8", false},                                   // bin
                          RawBinaryDialogData{"4", true}};                                   // com
    bool choice = false;
    std::optional<RawStart> raw;
    ASSERT_TRUE(SettleRawStart(host, bin, std::nullopt, choice, raw));
    EXPECT_EQ(raw->Offset, 0x3Fu);
    EXPECT_TRUE(raw->SixteenBit);
    EXPECT_TRUE(choice);
    EXPECT_FALSE(SettleRawStart(host, bin, std::nullopt, choice, raw));
    EXPECT_FALSE(raw);
    ASSERT_TRUE(SettleRawStart(host, bin, std::nullopt, choice, raw));
    EXPECT_FALSE(raw->SixteenBit);
    EXPECT_FALSE(choice);
    ASSERT_TRUE(SettleRawStart(host, com, std::nullopt, choice, raw));
    EXPECT_TRUE(choice);

    ASSERT_EQ(host.DialogsShown.size(), 5u);
    const bool boxes[] = {false, true, true, true, true};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(host.DialogsShown[i].Check16Bit, boxes[i]) << i;
    EXPECT_EQ(host.DialogsShown[1].OffsetText, "12G"); // shown again as entered
    EXPECT_EQ(host.DialogsShown[2].OffsetText, "00000000");
    EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Error: File Offset Entry 12G Is An Invalid Hex Number"});
    EXPECT_EQ(host.Beeps, 4); // once as each dialog opens
}

} // namespace
} // namespace zorbix
