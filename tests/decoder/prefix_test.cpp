// Listing lines with prefix bytes, and the entry point's contract with the walk.
#include <gtest/gtest.h>

#include <cstring>

#include "decoder/decode_support.h"
#include "decoder/decoder.h"

namespace zorbix::test {
namespace {

struct LineCase {
    const char* Bytes;
    std::vector<std::pair<std::uint32_t, std::string>> Lines; // length and text of each line
};

TEST(DecoderPrefixes, LinesStartAtTheFirstPrefixByte) {
    const std::vector<LineCase> cases = {
        {"66 8B C0", {{3, "mov ax, ax"}}},
        {"66 66 8B C0", {{1, "db 66"}, {3, "mov ax, ax"}}},
        {"67 67 8B 00", {{1, "db 67"}, {3, "mov eax, [bx+si]"}}},
        {"66 67 67 8B 00", {{2, "db 67"}, {3, "mov eax, [bx+si]"}}},
        {"2E FF 25 00 20 40 00", {{7, "jmp dword ptr cs:[00402000]"}}},
        {"F3 A5", {{1, "repz"}, {1, "movsd"}}},
        {"F0 87 03", {{1, "lock"}, {2, "xchg [ebx], eax"}}},
        {"F2 AE", {{1, "repnz"}, {1, "scasb"}}},
        {"26 66 67 8B 07", {{5, "mov ax, es:[bx]"}}},
        {"26 66 66 90", {{2, "db 66"}, {2, "nop"}}},
        // A prefix kind given twice: every byte stays on the line, the last override counts.
        {"26 26 8B 00", {{4, "mov eax, es:[eax]"}}},
        {"26 64 8B 00", {{4, "mov eax, fs:[eax]"}}},
        {"66 26 66 8B C0", {{5, "mov ax, ax"}}},
        // A segment override before an instruction without a memory operand is shown nowhere.
        {"3E 40", {{2, "inc eax"}}},
    };
    for (const LineCase& c : cases) {
        const std::vector<Line> lines = DecodeLines(c.Bytes);
        ASSERT_EQ(lines.size(), c.Lines.size()) << c.Bytes;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].Length, c.Lines[i].first) << c.Bytes << " line " << i;
            EXPECT_EQ(lines[i].Text, c.Lines[i].second) << c.Bytes << " line " << i;
        }
    }
}

TEST(DecoderPrefixes, RelativeTargetsCountFromTheOpcodeByte) {
    ExpectCases({
        {"E8 00 00 00 00", 5, "call 00401005", R},
        {"EB FE", 2, "jmp 00401000"},
        {"74 80", 2, "je 00400F82"},
        {"66 E8 10 00", 4, "call 1014"},
        {"66 74 10", 3, "je 00401013"},
        {"2E 74 10", 3, "je 00401013"},
    });
}

TEST(DecoderPrefixes, ARunOfPrefixesIsCutAtTheLongestInstruction) {
    // Fifteen segment overrides and an instruction: the fifteenth ends the first line as data.
    std::string bytes;
    for (int i = 0; i < 15; ++i)
        bytes += "26 ";
    const std::vector<Line> lines = DecodeLines(bytes + "40");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Length, MaxPrefixBytes + 1);
    EXPECT_EQ(lines[0].Text, "db 26");
    EXPECT_EQ(lines[1].Length, 1u);
    EXPECT_EQ(lines[1].Text, "inc eax");
}

TEST(DecoderPrefixes, FlagsAndPrefixStateLastOneLine) {
    TestCode s;
    // push imm32 raises StringRefCandidate; the nop after it must not carry it.
    const std::vector<Line> lines = DecodeLines(s, "68 00 20 40 00 90 64 FF 15 00 10 00 00 90");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Flags, S);
    EXPECT_EQ(lines[1].Flags, 0u);
    EXPECT_EQ(lines[2].Text, "call dword ptr fs:[00001000]");
    EXPECT_EQ(lines[2].Flags, A | I);
    EXPECT_EQ(lines[3].Flags, 0u);
    EXPECT_EQ(s.Decoder.OperandSizeToggle, 0u);
    EXPECT_EQ(s.Decoder.AddressSizeToggle, 0u);
    EXPECT_EQ(s.Decoder.SegmentPrefixSeen, 0u);
}

TEST(DecoderPrefixes, PrefixRunLeavesTheOpcodeToTheWalk) {
    TestCode s;
    s.Bytes = HexBytes("64 66 00 00");
    const PrefixRun run = DecodePrefixes(s.Context(), 0, 0x2000);
    EXPECT_FALSE(run.LineDone);
    EXPECT_EQ(run.OpcodeIndex, 2u);
    EXPECT_EQ(s.Decoder.OpcodeByte, 0x00);
    EXPECT_EQ(s.Decoder.CurrentAddress, 0x2002u);
    EXPECT_STREQ(s.Decoder.SegmentPrefixText, "fs:");
    EXPECT_EQ(s.Decoder.OperandSizeToggle, 1u);
    EndLine(s.Context());
    EXPECT_EQ(s.Decoder.CurrentAddress, 0x2000u);
    EXPECT_EQ(s.Decoder.OperandSizeToggle, 0u);
    EXPECT_EQ(s.Decoder.SegmentPrefixSeen, 0u);
}

TEST(DecoderPrefixes, CodeIsReadFromTheCodeBufferBase) {
    TestCode s;
    s.Bytes = HexBytes("CC CC CC B8 78 56 34 12");
    s.Decoder.CodeBufferBase = 3;
    EXPECT_EQ(DecodeInstruction(s.Context(), DecodeSet32, 0, 0x100), 4u);
    EXPECT_STREQ(s.Decoder.InstructionText, "mov eax, 12345678");
    EXPECT_EQ(s.Decoder.CurrentAddress, 0x100u);
}

// Every opcode of every set cut off at every length decodes from zeros past the end of the
// buffer; in 64-bit code also behind a REX byte.
TEST(DecoderPrefixes, InstructionsCutByTheEndOfTheBufferDecode) {
    const std::vector<std::uint8_t> tail = HexBytes("84 24 FF FF FF FF FF FF FF FF");
    for (const HandlerSet* set : {&DecodeSet32, &DecodeSet16, &DecodeSet64}) {
        const std::vector<std::vector<std::uint8_t>> heads = set == &DecodeSet64
                                                                 ? std::vector<std::vector<std::uint8_t>>{{}, {0x4F}}
                                                                 : std::vector<std::vector<std::uint8_t>>{{}};
        for (const std::vector<std::uint8_t>& head : heads) {
            for (unsigned opcode = 0; opcode < 256; ++opcode) {
                for (std::size_t keep = 0; keep <= tail.size(); ++keep) {
                    TestCode s;
                    s.Kind = KindOf(*set);
                    s.Bytes = head;
                    s.Bytes.push_back(static_cast<std::uint8_t>(opcode));
                    s.Bytes.insert(s.Bytes.end(), tail.begin(), tail.begin() + keep);
                    const std::uint32_t last = DecodeInstruction(s.Context(), *set, 0, TestBase);
                    EXPECT_LT(last, 16u) << "opcode " << opcode;
                    EXPECT_NE(s.Decoder.InstructionText[0], 0) << "opcode " << opcode;
                }
            }
        }
    }
}

// A long stretch of arbitrary bytes, in every set: every line moves on, is at most 25 bytes
// long (14 prefixes, a REX byte among them, and the longest instruction) and has a text that
// fits the 80 characters of a listing line.
TEST(DecoderPrefixes, ArbitraryBytesAlwaysMakeProgress) {
    for (const HandlerSet* set : {&DecodeSet32, &DecodeSet16, &DecodeSet64}) {
        TestCode s;
        s.Kind = KindOf(*set);
        std::uint32_t seed = 12345;
        s.Bytes.resize(200000);
        for (std::uint8_t& b : s.Bytes) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(seed >> 16);
        }
        std::uint32_t index = 0;
        while (index < s.Bytes.size()) {
            const std::uint32_t last = DecodeInstruction(s.Context(), *set, index, TestBase);
            ASSERT_GE(last, index);
            ASSERT_LE(last - index, 24u) << "at " << index;
            ASSERT_EQ(s.Decoder.CurrentAddress, TestBase + index);
            ASSERT_NE(s.Decoder.InstructionText[0], 0) << "at " << index;
            ASSERT_LE(std::strlen(s.Decoder.InstructionText), 80u) << "at " << index;
            index = last + 1;
        }
    }
}

} // namespace
} // namespace zorbix::test
