/*
 * Turns hex strings into decoded listing lines and compares the first line of each with an
 * expected text, length and flags. The bytes go into a TestCode, DecodeLines runs the decoder over
 * them from index 0 to the end, and each result is copied into a Line because the next instruction
 * overwrites the same DecoderState. The 16-, 32- and 64-bit wrappers differ in the code kind, base
 * address and handler set they use, and the three ExpectCases functions share one comparison loop.
 */
#include "decoder/decode_support.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "decoder/decoder.h"

namespace zorbix::test {

std::vector<std::uint8_t> HexBytes(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    // -1 means that no digit is pending. Separators leave a pending digit alone, so "6 6" also
    // gives 66, and an unpaired last digit is dropped.
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

// Handler sets are told apart by address, so a copy of a set would count as 32-bit code.
CodeKind KindOf(const HandlerSet& set) {
    return &set == &DecodeSet16 ? CodeKind::Code16 : &set == &DecodeSet64 ? CodeKind::Code64 : CodeKind::Code32;
}

std::string HexText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char byte[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(byte, sizeof byte, "%02X ", b);
        text += byte;
    }
    return text;
}

// Replaces s.Bytes but not s.Kind, which the caller must already have set to match the handler
// set.
std::vector<Line> DecodeLines(TestCode& s, std::string_view hex, std::uint32_t base, const HandlerSet& set) {
    s.Bytes = HexBytes(hex);
    std::vector<Line> lines;
    std::uint32_t index = 0;
    while (index < s.Bytes.size()) {
        // The result is the index of the instruction's last byte: a three-byte instruction at
        // index 4 returns 6, giving length 6 + 1 - 4 = 3.
        const std::uint32_t last = DecodeInstruction(s.Context(), set, index, base);
        const DecoderState& d = s.Decoder;
        // Every line starts where the previous one ended: no byte is skipped or shown twice.
        EXPECT_EQ(d.CurrentAddress, base + index) << "line " << lines.size() << " of " << hex;
        const unsigned flags = (d.StringRefCandidate ? S : 0) | (d.RelCallJmp ? R : 0) |
                               (d.AbsoluteMemOperand ? A : 0) | (d.IndirectCallJmp ? I : 0) |
                               (d.WordOperandFixupCandidate ? W : 0) | (d.StringRefCandidate16 ? S16 : 0) |
                               (d.MovzxByteSource ? ZB : 0) | (d.MovzxWordSource ? ZW : 0) | (d.RipRelative ? P : 0);
        lines.push_back({d.CurrentAddress, last + 1 - index, d.InstructionText, flags});
        index = last + 1;
    }
    return lines;
}

std::vector<Line> DecodeLines(std::string_view hex) {
    TestCode s;
    return DecodeLines(s, hex);
}

std::vector<Line> DecodeLines16(std::string_view hex, std::uint32_t base) {
    TestCode s;
    s.Kind = CodeKind::Code16;
    return DecodeLines(s, hex, base, DecodeSet16);
}

std::vector<Line> DecodeLines64(std::string_view hex) {
    TestCode s;
    s.Kind = CodeKind::Code64;
    return DecodeLines(s, hex, TestBase64, DecodeSet64);
}

namespace {

// For input without bytes a blank line stands in, since front() on an empty vector is undefined.
Line First(const std::vector<Line>& lines) { return lines.empty() ? Line{0, 0, "", 0} : lines.front(); }

void ExpectFirstLines(const std::vector<Case>& cases, Line (*decodeFirst)(std::string_view)) {
    for (const Case& c : cases) {
        const Line line = decodeFirst(c.Bytes);
        EXPECT_EQ(line.Text, c.Text) << "bytes " << c.Bytes;
        EXPECT_EQ(line.Length, c.Length) << "bytes " << c.Bytes;
        EXPECT_EQ(line.Flags, c.Flags) << "bytes " << c.Bytes;
    }
}

} // namespace

Line DecodeFirst(std::string_view hex) { return First(DecodeLines(hex)); }
Line DecodeFirst16(std::string_view hex) { return First(DecodeLines16(hex)); }
Line DecodeFirst64(std::string_view hex) { return First(DecodeLines64(hex)); }

void ExpectCases(const std::vector<Case>& cases) { ExpectFirstLines(cases, DecodeFirst); }
void ExpectCases16(const std::vector<Case>& cases) { ExpectFirstLines(cases, DecodeFirst16); }
void ExpectCases64(const std::vector<Case>& cases) { ExpectFirstLines(cases, DecodeFirst64); }

} // namespace zorbix::test
