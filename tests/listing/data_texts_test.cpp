// The verdicts a walk keeps: asking about an address again, after others that share its place
// in the cache, or for fewer characters, gives what a walk that never asked before finds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "listing/data_texts.h"

namespace zorbix {
namespace {

struct Answer {
    TextKind Kind = TextKind::None;
    std::string Characters;
    bool operator==(const Answer&) const = default;
};

Answer Ask(const DataTexts& texts, TextRunCache& runs, std::uint64_t address, std::size_t room) {
    std::vector<char> out(room + 1, '#');
    const FoundText found = TextAt(texts, runs, address, out.data(), room);
    return {found.Kind, std::string(out.data(), found.Length)};
}

// Texts of every kind, long runs among them, spread over more addresses than the cache has
// places, in two regions with a gap between them.
struct Data {
    std::vector<std::uint8_t> First = std::vector<std::uint8_t>(0x2400, 0),
                              Second = std::vector<std::uint8_t>(0x800, 0);
    DataTexts Texts;

    Data() {
        for (std::uint32_t at = 0x10; at + 0x500 < First.size(); at += 0x97) {
            const std::size_t length = 3 + at % 11;
            const bool wide = (at / 0x97) % 3 == 1;
            for (std::size_t i = 0; i < length; ++i)
                First[at + (wide ? 2 * i : i)] = static_cast<std::uint8_t>('a' + (at + i) % 26);
        }
        for (std::size_t i = 0; i < 300; ++i) {
            First[0x2000 + i] = 'x';
            Second[0x100 + 2 * i] = 'w';
        }
        for (std::size_t i = 0; i < 8; ++i)
            Second[0x10 + i] = static_cast<std::uint8_t>('A' + i);
        Texts.Regions.push_back({0x402000, static_cast<std::uint32_t>(First.size()), First.data()});
        Texts.Regions.push_back({0x405000, static_cast<std::uint32_t>(Second.size()), Second.data()});
    }
};

TEST(DataTexts, VerdictsAskedAgainMatchAFreshWalks) {
    const Data data;
    std::vector<std::uint64_t> addresses;
    for (std::uint64_t a = 0x401F00; a < 0x405900; ++a)
        addresses.push_back(a);
    std::vector<Answer> fresh;
    std::size_t ascii = 0, wide = 0;
    for (const std::uint64_t a : addresses) {
        const auto runs = std::make_unique<TextRunCache>();
        fresh.push_back(Ask(data.Texts, *runs, a, 400));
        ascii += fresh.back().Kind == TextKind::Ascii;
        wide += fresh.back().Kind == TextKind::Wide;
    }
    EXPECT_GT(ascii, 30u);
    EXPECT_GT(wide, 15u);
    EXPECT_EQ(fresh[0x402000 + 0x2000 - addresses[0]], (Answer{TextKind::Ascii, std::string(300, 'x')}));
    EXPECT_EQ(fresh[0x405100 - addresses[0]], (Answer{TextKind::Wide, std::string(300, 'w')}));
    EXPECT_EQ(fresh[0x405010 - addresses[0]], (Answer{TextKind::Ascii, "ABCDEFGH"}));

    // One walk's cache over three passes: in order, backwards asking for at most five characters,
    // and in order again.
    const auto runs = std::make_unique<TextRunCache>();
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t k = 0; k < addresses.size(); ++k) {
            const std::size_t i = pass == 1 ? addresses.size() - 1 - k : k;
            const std::size_t room = pass == 1 ? 5 : 400;
            Answer expected = fresh[i];
            expected.Characters.resize(std::min(expected.Characters.size(), room));
            ASSERT_EQ(Ask(data.Texts, *runs, addresses[i], room), expected)
                << "pass " << pass << " at " << std::hex << addresses[i];
        }
    }
}

} // namespace
} // namespace zorbix
