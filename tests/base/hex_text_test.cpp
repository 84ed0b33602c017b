/*
 * Runs tables of texts through the hex and decimal conversions and compares the results. The hex
 * ones still return a value for text with non-digits and report it through the error flag; the
 * decimal one has no flag, so bad text shows only in its value.
 */
#include "base/hex_text.h"

#include <gtest/gtest.h>

namespace zorbix {
namespace {

struct HexCase {
    const char* Text;
    std::uint32_t Value;
    // Expected alongside Value, not instead of it: a flagged text still has a defined result.
    bool Error;
};

TEST(HexTextToNumber, ConvertsAsTypedIncludingOddDigits) {
    // A non-digit is not masked to four bits, so it carries into higher places: "G0" is 71 * 16 =
    // 1136.
    const HexCase cases[] = {
        {"", 0, false},
        {"0", 0, false},
        {"00401000", 0x00401000, false},
        {"ffFF", 0xFFFF, false},
        {"deadBEEF", 0xDEADBEEF, false},
        {"123456789", 0x12345678, false}, // only the first 8 characters count
        {"G", 'G', true},                 // a non-digit counts with its character code
        {"1G", 0x10 + 'G', true},
        {"G0", 'G' * 16u, true},
        {" 1", ' ' * 16u + 1, true},
        {"zzzzzzzz", 0x2222221Au, true}, // 122 * (16^7 + ... + 1), truncated to 32 bits
    };
    for (const HexCase& c : cases) {
        // Starts as the opposite of the expected flag, so a call that leaves it unset fails, on
        // good text too.
        bool error = !c.Error;
        EXPECT_EQ(HexTextToNumber(c.Text, error), c.Value) << '"' << c.Text << '"';
        EXPECT_EQ(error, c.Error) << '"' << c.Text << '"';
    }
}

TEST(HexTextToNumber64, TakesSixteenDigitsByTheSameRules) {
    const struct {
        const char* Text;
        std::uint64_t Value;
        bool Error;
    } cases[] = {
        {"", 0, false},
        {"0000000140001000", 0x140001000, false},
        {"ffffFFFFffffFFFF", UINT64_MAX, false},
        {"00000001400010009", 0x140001000, false}, // only the first 16 characters count
        {"1G", 0x10 + 'G', true},
        {"zzzzzzzzzzzzzzzz", 0x222222222222221Aull, true}, // truncated to 64 bits
    };
    for (const auto& c : cases) {
        bool error = !c.Error;
        EXPECT_EQ(HexTextToNumber64(c.Text, error), c.Value) << '"' << c.Text << '"';
        EXPECT_EQ(error, c.Error) << '"' << c.Text << '"';
    }
}

TEST(DecimalTextToNumber, SkipsLeadingBlanksAndStopsAtTheFirstOtherCharacter) {
    // One past the largest value, 4294967296, must give UINT32_MAX and not wrap to 0.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0},
        {"0", 0},
        {"0007", 7},
        {"   3", 3},
        {"\t 12", 12},
        {"2x5", 2},
        {"abc", 0},
        {"- 4", 0},
        {"4294967295", UINT32_MAX},
        {"4294967296", UINT32_MAX},
        {"99999999999999999999999", UINT32_MAX}, // held at the largest
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(DecimalTextToNumber(text), value) << '"' << text << '"';
}

} // namespace
} // namespace zorbix
