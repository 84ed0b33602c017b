// The direct calls and jumps that the walk collects: the kind and target the decoder raises for
// a line must be what its text shows, in every handler set.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "decoder/decode_support.h"
#include "decoder/decoder.h"

namespace zorbix::test {
namespace {

using K = TransferKind;

struct TransferCase {
    const HandlerSet* Set;
    const char* Bytes;
    K Kind;
    std::uint64_t Target; // as TransferTarget holds it
};

TEST(DecoderTransfers, KindAndTargetOfEachForm) {
    const std::uint32_t b32 = TestBase, b16 = TestBase16, b64 = TestBase64;
    const TransferCase cases[] = {
        {&DecodeSet32, "E8 00 00 00 00", K::Call, b32 + 5},
        {&DecodeSet32, "E9 FB EF FF FF", K::Unconditional, 0x00400000},
        {&DecodeSet32, "EB FE", K::Unconditional, b32},
        {&DecodeSet32, "74 10", K::Conditional, b32 + 0x12},
        {&DecodeSet32, "7F 80", K::Conditional, b32 + 2 - 0x80},
        {&DecodeSet32, "E0 FE", K::Conditional, b32},
        {&DecodeSet32, "E1 00", K::Conditional, b32 + 2},
        {&DecodeSet32, "E2 02", K::Conditional, b32 + 4},
        {&DecodeSet32, "E3 03", K::Conditional, b32 + 5},
        {&DecodeSet32, "0F 84 00 01 00 00", K::Conditional, b32 + 0x106},
        // With 66h a rel16, shown and kept as four digits.
        {&DecodeSet32, "66 E8 FC FF", K::Call, 0x1000},
        {&DecodeSet32, "E8 00 00 C0 FF", K::Call, 0x00001005},
        {&DecodeSet16, "E8 FD FF", K::Call, b16},
        {&DecodeSet16, "E9 00 00", K::Unconditional, b16 + 3},
        {&DecodeSet16, "EB 00", K::Unconditional, b16 + 2},
        {&DecodeSet16, "75 FC", K::Conditional, b16 - 2},
        {&DecodeSet16, "0F 85 FC FF", K::Conditional, b16},
        {&DecodeSet16, "66 0F 85 00 00 00 00", K::Conditional, b16 + 7},
        {&DecodeSet16, "E8 00 FF", K::Call, (b16 + 3 + 0xFF00) & 0xFFFF},
        {&DecodeSet64, "E8 00 00 00 00", K::Call, b64 + 5},
        {&DecodeSet64, "E9 00 F0 FF FF", K::Unconditional, b64 + 5 - 0x1000},
        {&DecodeSet64, "EB 10", K::Unconditional, b64 + 0x12},
        {&DecodeSet64, "E3 00", K::Conditional, b64 + 2},
        {&DecodeSet64, "67 E3 00", K::Conditional, b64 + 3},
        {&DecodeSet64, "0F 8C 00 00 00 00", K::Conditional, b64 + 6},
        // Below the image: the target stays 64 bits wide, far from any code of it.
        {&DecodeSet64, "E8 00 00 00 80", K::Call, std::uint64_t{b64} + 5 - 0x80000000ull},
        // Not direct: through registers and memory, far, returns.
        {&DecodeSet32, "FF D0", K::None, 0},
        {&DecodeSet32, "FF 15 00 20 40 00", K::None, 0},
        {&DecodeSet32, "EA 78 56 34 12 00 10", K::None, 0},
        {&DecodeSet32, "C3", K::None, 0},
        {&DecodeSet16, "9A 00 00 00 00", K::None, 0},
        {&DecodeSet64, "FF 25 00 00 00 00", K::None, 0},
    };
    for (const TransferCase& c : cases) {
        TestCode s;
        s.Kind = KindOf(*c.Set);
        const std::uint32_t base = c.Set == &DecodeSet16 ? b16 : c.Set == &DecodeSet64 ? b64 : b32;
        DecodeLines(s, c.Bytes, base, *c.Set);
        EXPECT_EQ(s.Decoder.Transfer, c.Kind) << c.Bytes;
        if (c.Kind != K::None) {
            EXPECT_EQ(s.Decoder.TransferTarget, c.Target) << c.Bytes;
        }
    }
}

// The transfer mnemonics the listing shows, each followed by a blank and the target's digits.
bool IsTransferMnemonic(std::string_view m) {
    static constexpr std::string_view Names[] = {
        "call", "jmp", "jo",  "jno", "jb", "jnb", "je",  "jne",  "jbe",   "ja",     "js",   "jns",   "jpe",  "jpo",
        "jl",   "jge", "jle", "jg",  "jp", "jnp", "jnl", "loop", "loopz", "loopnz", "jcxz", "jecxz", "jrcxz"};
    for (std::string_view n : Names)
        if (m == n) return true;
    return false;
}

// The target a line's text names when it reads "mnemonic HEX" with a transfer mnemonic; in
// 64-bit code lock or a repeat prefix may stand in front of it ("repnz jmp HEX").
std::optional<std::uint64_t> TextTarget(std::string_view text) {
    for (std::string_view prefix : {"lock ", "repnz ", "repz "})
        if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos || !IsTransferMnemonic(text.substr(0, blank))) return std::nullopt;
    const std::string_view digits = text.substr(blank + 1);
    if (digits.size() != 4 && digits.size() != 8 && digits.size() != 16) return std::nullopt;
    std::uint64_t v = 0;
    for (char ch : digits) {
        const int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(d);
    }
    return v;
}

// Over random bytes, every line of every set: a transfer is raised exactly where the text shows
// one, with the target the text names (64-bit code adds the image base to what it keeps).
TEST(DecoderTransfers, RaisedExactlyWhereTheTextShowsOne) {
    std::mt19937 random(29);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const HandlerSet* set : {&DecodeSet32, &DecodeSet16, &DecodeSet64}) {
        TestCode s;
        s.Kind = KindOf(*set);
        for (int block = 0; block < 200; ++block) {
            std::string hex;
            for (int i = 0; i < 512; ++i) {
                // Transfer opcodes are made common, so that every form occurs many times.
                static constexpr int Common[] = {0xE8, 0xE9, 0xEB, 0x74, 0xE2, 0xE3, 0x0F, 0x66, 0x67};
                const int b = byte(random) < 64 ? Common[byte(random) % 9] : byte(random);
                char piece[4];
                std::snprintf(piece, sizeof piece, "%02X ", b);
                hex += piece;
            }
            s.Bytes = HexBytes(hex);
            std::uint32_t index = 0;
            const std::uint32_t base = set == &DecodeSet16 ? TestBase16 : set == &DecodeSet64 ? TestBase64 : TestBase;
            while (index < s.Bytes.size()) {
                s.Decoder.Transfer = TransferKind::None; // the walk clears it after each line
                const std::uint32_t last = DecodeInstruction(s.Context(), *set, index, base);
                const DecoderState& d = s.Decoder;
                const std::string_view text(d.InstructionText, d.InstructionTextLength);
                const std::optional<std::uint64_t> shown = TextTarget(text);
                ASSERT_EQ(shown.has_value(), d.Transfer != TransferKind::None) << text;
                if (shown) {
                    const std::uint64_t kept =
                        set == &DecodeSet64 ? TestImageBase64 + d.TransferTarget : d.TransferTarget;
                    EXPECT_EQ(*shown, kept) << text;
                }
                index = last + 1;
            }
        }
    }
}

} // namespace
} // namespace zorbix::test
