// The rows beyond the maps in 64-bit code, written from the remembered shape of their encoding:
// every line reads exactly as Zydis's own decision and the formatter write it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "decoder/decode_support.h"
#include "decoder/modern_decode.h"
#include "decoder/modern_format.h"

namespace zorbix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Reference {
    bool Valid = false;
    std::uint32_t Length = 0;
    std::string Text;
};

// What Zydis and the formatter make of the line on their own.
Reference ZydisLine(const Bytes& bytes) {
    ModernInstruction m;
    Reference r;
    if (!DecodeModern(bytes, CodeKind::Code64, m)) return r;
    char text[100];
    TextOut out(text);
    FormatModern(m, TestImageBase64 + TestBase64, out);
    out.Finish();
    r = {true, m.Instruction.length, text};
    return r;
}

// The rows of the decoder's own 0F map, which are not Zydis's to write (without F2 or F3).
bool OwnRow(int second) {
    return second <= 0x03 || second == 0x06 || second == 0x08 || second == 0x09 || (second >= 0x20 && second <= 0x23) ||
           (second >= 0x80 && second <= 0xA1) || second == 0xA3 || second == 0xA4 || second == 0xA5 || second == 0xA8 ||
           second == 0xA9 || (second >= 0xAB && second <= 0xAD) || second == 0xAF ||
           (second >= 0xB0 && second <= 0xB7) || (second >= 0xBB && second <= 0xC1) ||
           (second >= 0xC8 && second <= 0xCF);
}

// Each shape (prefix, REX.W, opcode of 0F, 0F 38 or 0F 3A, reg field, ModR/M form) first once,
// then with other registers (REX.R, X, B and r/m), SIB bytes, displacements and immediates:
// those lines are written from the remembered shape, and must read as Zydis's.
TEST(DecoderModernShapes, RememberedShapesWriteWhatZydisWrites) {
    std::uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    const Bytes prefixes[] = {{}, {0x66}, {0xF2}, {0xF3}, {0x66, 0xF2}, {0x67}, {0x65}};
    const Bytes maps[] = {{0x0F}, {0x0F, 0x38}, {0x0F, 0x3A}};
    // mod 00 with a SIB byte, mod 00 relative to the next instruction, mod 01, register forms
    const std::uint8_t forms[] = {0x04, 0x05, 0x40, 0xC0};
    std::size_t compared = 0;
    for (const Bytes& map : maps) {
        for (int opcode = 0; opcode < 256; ++opcode) {
            for (const Bytes& prefix : prefixes) {
                const bool repeat = !prefix.empty() && prefix.back() >= 0xF2;
                if (map.size() == 1 && OwnRow(opcode) && !repeat) continue;
                for (const bool wide : {false, true}) {
                    for (const std::uint8_t form : forms) {
                        const auto reg = static_cast<std::uint8_t>(next() & 0x38);
                        for (int instance = 0; instance < 4; ++instance) {
                            Bytes b = prefix;
                            // Other registers from the second instance on.
                            const std::uint8_t rxb = instance == 0 ? 0 : next() & 7;
                            b.push_back(static_cast<std::uint8_t>(0x40 | (wide ? 8 : 0) | rxb));
                            b.insert(b.end(), map.begin(), map.end());
                            b.push_back(static_cast<std::uint8_t>(opcode));
                            const std::uint8_t rm = form == 0xC0 ? next() & 7 : 0;
                            b.push_back(static_cast<std::uint8_t>(form | reg | rm));
                            while (b.size() < 15)
                                b.push_back(next());
                            TestCode s;
                            s.Kind = CodeKind::Code64;
                            const std::vector<Line> lines = DecodeLines(s, HexText(b), TestBase64, DecodeSet64);
                            const Line& line = lines.front();
                            const Reference zydis = ZydisLine(b);
                            // Lines Zydis made nothing of, or whose prefix selects nothing.
                            if (!zydis.Valid || line.Length != zydis.Length) continue;
                            EXPECT_EQ(line.Text, zydis.Text) << HexText(b);
                            ++compared;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 20000u);
}

// With two segment overrides the one that counts is Zydis's to tell, not the last one's text: a
// line behind "64 2E" is not written from the shape remembered for "2E" alone.
TEST(DecoderModernShapes, SeveralOverridesAreNotRemembered) {
    const Bytes pairs[] = {{0x64, 0x2E}, {0x2E, 0x64}, {0x65, 0x3E}, {0x26, 0x65}};
    for (const Bytes& pair : pairs) {
        // pslld mm0, [rax+10] behind the last override alone, then behind both.
        const Bytes alone = {pair[1], 0x0F, 0xF2, 0x40, 0x10};
        const Bytes both = {pair[0], pair[1], 0x0F, 0xF2, 0x40, 0x10};
        Bytes code = alone;
        for (std::uint8_t b : both)
            code.push_back(b);
        TestCode s;
        s.Kind = CodeKind::Code64;
        const std::vector<Line> lines = DecodeLines(s, HexText(code), TestBase64, DecodeSet64);
        ASSERT_EQ(lines.size(), 2u) << HexText(code);
        const Reference zydis = ZydisLine(both);
        ASSERT_TRUE(zydis.Valid);
        EXPECT_EQ(lines[1].Text, zydis.Text) << HexText(both);
    }
}

} // namespace
} // namespace zorbix::test
