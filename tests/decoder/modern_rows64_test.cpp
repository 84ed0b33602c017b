// The rows of their own beyond the maps in 64-bit code (SSE moves and arithmetic, movd and
// movq, the conversions, cmovcc, the long nop): every ModR/M byte, with REX bits and segment
// overrides, reads exactly as Zydis's decision and the formatter write the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/decode_support.h"
#include "decoder/modern_decode.h"
#include "decoder/modern_format.h"

namespace zorbix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct OwnRow {
    std::uint8_t Prefix; // 0: none
    std::uint8_t Second; // after 0F
    const char* Mnemonic;
};

constexpr OwnRow Rows[] = {
    {0x00, 0x10, "movups"},     {0x00, 0x11, "movups"},    {0x00, 0x14, "unpcklps"},  {0x00, 0x1F, "nop"},
    {0x00, 0x28, "movaps"},     {0x00, 0x29, "movaps"},    {0x00, 0x2E, "ucomiss"},   {0x00, 0x2F, "comiss"},
    {0x00, 0x40, "cmovo"},      {0x00, 0x44, "cmove"},     {0x00, 0x47, "cmova"},     {0x00, 0x4F, "cmovg"},
    {0x00, 0x51, "sqrtps"},     {0x00, 0x57, "xorps"},     {0x00, 0x5A, "cvtps2pd"},  {0x00, 0x5B, "cvtdq2ps"},
    {0x00, 0x5F, "maxps"},      {0x66, 0x10, "movupd"},    {0x66, 0x11, "movupd"},    {0x66, 0x1F, "nop"},
    {0x66, 0x29, "movapd"},     {0x66, 0x2E, "ucomisd"},   {0x66, 0x2F, "comisd"},    {0x66, 0x45, "cmovne"},
    {0x66, 0x54, "andpd"},      {0x66, 0x5A, "cvtpd2ps"},  {0x66, 0x5B, "cvtps2dq"},  {0x66, 0x62, "punpckldq"},
    {0x66, 0x6C, "punpcklqdq"}, {0x66, 0x6E, "movd"},      {0x66, 0x6F, "movdqa"},    {0x66, 0x76, "pcmpeqd"},
    {0x66, 0x7E, "movd"},       {0x66, 0x7F, "movdqa"},    {0x66, 0xD4, "paddq"},     {0x66, 0xD6, "movq"},
    {0x66, 0xE6, "cvttpd2dq"},  {0x66, 0xEF, "pxor"},      {0x66, 0xFE, "paddd"},     {0xF3, 0x10, "movss"},
    {0xF3, 0x11, "movss"},      {0xF3, 0x2A, "cvtsi2ss"},  {0xF3, 0x2C, "cvttss2si"}, {0xF3, 0x2D, "cvtss2si"},
    {0xF3, 0x5A, "cvtss2sd"},   {0xF3, 0x5B, "cvttps2dq"}, {0xF3, 0x5E, "divss"},     {0xF3, 0x6F, "movdqu"},
    {0xF3, 0x7E, "movq"},       {0xF3, 0x7F, "movdqu"},    {0xF3, 0xE6, "cvtdq2pd"},  {0xF2, 0x10, "movsd"},
    {0xF2, 0x11, "movsd"},      {0xF2, 0x2A, "cvtsi2sd"},  {0xF2, 0x2C, "cvttsd2si"}, {0xF2, 0x2D, "cvtsd2si"},
    {0xF2, 0x51, "sqrtsd"},     {0xF2, 0x59, "mulsd"},     {0xF2, 0x5A, "cvtsd2ss"},  {0xF2, 0x5C, "subsd"},
};

// In front of the mandatory prefix: none, overrides Zydis does not name in 64-bit code, fs and
// gs, two at once, 67h.
const Bytes Overrides[] = {{}, {0x2E}, {0x64}, {0x65}, {0x3E}, {0x64, 0x2E}, {0x2E, 0x65}, {0x67}};
// No REX, an empty one, W, R, X, B and all four.
constexpr std::uint8_t Rexes[] = {0, 0x40, 0x48, 0x44, 0x42, 0x41, 0x4F};

TEST(DecoderModernRows64, EveryModrmByteReadsAsZydisWritesIt) {
    std::uint32_t seed = 64;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    for (const OwnRow& row : Rows) {
        std::size_t named = 0;
        for (int modrm = 0; modrm < 256; ++modrm) {
            Bytes b = Overrides[(modrm / 7) % std::size(Overrides)];
            if (row.Prefix) b.push_back(row.Prefix);
            if (const std::uint8_t rex = Rexes[modrm % std::size(Rexes)]) b.push_back(rex);
            b.insert(b.end(), {0x0F, row.Second, static_cast<std::uint8_t>(modrm)});
            while (b.size() < 15)
                b.push_back(next());
            ModernInstruction m;
            ASSERT_TRUE(DecodeModern(b, CodeKind::Code64, m)) << HexText(b);
            char text[100];
            TextOut out(text);
            FormatModern(m, TestImageBase64 + TestBase64, out);
            out.Finish();
            TestCode s;
            s.Kind = CodeKind::Code64;
            const Line line = DecodeLines(s, HexText(b), TestBase64, DecodeSet64).front();
            EXPECT_EQ(line.Length, m.Instruction.length) << HexText(b);
            EXPECT_EQ(line.Text, text) << HexText(b);
            named += line.Text.rfind(std::string(row.Mnemonic) + ' ', 0) == 0;
        }
        EXPECT_GT(named, 128u) << row.Mnemonic;
    }
}

} // namespace
} // namespace zorbix::test
