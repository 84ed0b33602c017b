// The 0F map of 32-bit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "decoder/decode_support.h"

namespace zorbix::test {
namespace {

// The reg field of the ModR/M byte chooses the instruction: C8 has reg 1, so 0F 00 C8 is str.
// Fields 6 and 7 of 0F 00 have none, so F0 and 38 leave 0F alone as data. The stores sldt, str and
// smsw follow the operand size, while lldt, ltr, verr and lmsw name a 16-bit register even without
// 66.
TEST(DecoderTwoByte, SystemGroups) {
    ExpectCases({
        {"0F 00 00", 3, "sldt [eax]"},
        {"0F 00 C0", 3, "sldt eax"},
        {"66 0F 00 C0", 4, "sldt ax"},
        {"0F 00 C8", 3, "str eax"},
        {"0F 00 D0", 3, "lldt ax"},
        {"0F 00 55 08", 4, "lldt [ebp+08]"},
        {"0F 00 D8", 3, "ltr ax"},
        {"0F 00 E0", 3, "verr ax"},
        {"0F 00 2D 00 30 40 00", 7, "verw [00403000]"},
        {"0F 00 F0", 1, "db 0f"},
        {"0F 00 38", 1, "db 0f"},
        {"0F 01 05 00 30 40 00", 7, "sgdt [00403000]"},
        {"0F 01 08", 3, "sidt [eax]"},
        {"0F 01 10", 3, "lgdt [eax]"},
        {"0F 01 5C 24 04", 5, "lidt [esp + 04]"},
        {"0F 01 E0", 3, "smsw eax"},
        {"66 0F 01 E0", 4, "smsw ax"},
        {"0F 01 28", 3, "invlpg [eax]"},
        {"0F 01 F0", 3, "lmsw ax"},
        {"0F 01 38", 3, "invlpg [eax]"},
        {"67 0F 01 16 00 05", 6, "lgdt [0500]"},
        {"64 0F 00 18", 4, "ltr fs:[eax]"},
    });
}

// Operand order depends on the opcode, not on ModR/M: bt, shld and xadd put r/m first, lar, imul
// and bsf the register. Hence C8 gives "bt eax, ecx" and C1 gives "imul eax, ecx". The count byte
// of shld and shrd follows the displacement: in 44 24 04 1F, 04 is the offset and 1F the count.
TEST(DecoderTwoByte, OperandRows) {
    ExpectCases({
        {"0F 02 C1", 3, "lar eax, ecx"},
        {"0F 02 45 FE", 4, "lar eax, [ebp-02]"},
        {"0F 03 C1", 3, "lsl eax, ecx"},
        {"0F A3 C8", 3, "bt eax, ecx"},
        {"0F A4 C8 04", 4, "shld eax, ecx, 04"},
        {"0F A4 00 04", 4, "shld [eax], eax, 04"},
        {"0F A5 00", 3, "shld [eax], eax, cl"},
        {"0F AB C8", 3, "bts eax, ecx"},
        {"0F AC C8 04", 4, "shrd eax, ecx, 04"},
        {"0F AC 44 24 04 1F", 6, "shrd [esp + 04], eax, 1F"},
        {"0F AD 00", 3, "shrd [eax], eax, cl"},
        {"0F AF C1", 3, "imul eax, ecx"},
        {"66 0F AF C1", 4, "imul ax, cx"},
        {"0F B0 0B", 3, "cmpxchg [ebx], cl"},
        {"0F B1 0B", 3, "cmpxchg [ebx], ecx"},
        {"0F B2 03", 3, "lss eax, [ebx]"},
        {"0F B3 C8", 3, "btr eax, ecx"},
        {"0F B4 03", 3, "lfs eax, [ebx]"},
        {"0F B5 03", 3, "lgs eax, [ebx]"},
        {"0F B6 03", 3, "movzx byte ptr eax, [ebx]"},
        {"0F B6 C0", 3, "movzx byte ptr eax, eax"},
        {"0F B7 4D FC", 4, "movzx word ptr ecx, [ebp-04]"},
        {"0F BB C8", 3, "btc eax, ecx"},
        {"0F BC C1", 3, "bsf eax, ecx"},
        {"0F BD C1", 3, "bsr eax, ecx"},
        {"0F BE 03", 3, "movsx byte ptr eax, [ebx]"},
        {"0F BF 4D FC", 4, "movsx word ptr ecx, [ebp-04]"},
        {"67 0F BF 46 FC", 5, "movsx word ptr eax, [bp-04]"},
        {"0F C0 0B", 3, "xadd [ebx], cl"},
        {"0F C1 0B", 3, "xadd [ebx], ecx"},
        {"26 0F C1 0D 00 30 40 00", 8, "xadd es:[00403000], ecx"},
    });
}

// No ModR/M byte follows these opcodes, so two bytes are the whole instruction.
TEST(DecoderTwoByte, FixedRows) {
    ExpectCases({
        {"0F 05", 2, "loadall"},
        {"0F 06", 2, "clts"},
        {"0F 08", 2, "invd"},
        {"0F 09", 2, "wbinvd"},
        {"0F A0", 2, "push fs"},
        {"0F A1", 2, "pop fs"},
        {"0F A8", 2, "push gs"},
        {"0F A9", 2, "pop gs"},
    });
    // In processor order, since bswap holds the register number in the low three bits of its
    // second byte: CB is C8 + 3, ebx.
    const char* regs[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
    char bytes[16];
    for (int r = 0; r < 8; ++r) {
        std::snprintf(bytes, sizeof bytes, "0F %02X", 0xC8 + r);
        const Line line = DecodeFirst(bytes);
        EXPECT_EQ(line.Text, std::string("bswap ") + regs[r]);
        EXPECT_EQ(line.Length, 2u);
    }
}

// The r/m field names the register whatever the mod field says: always three bytes.
TEST(DecoderTwoByte, SpecialRegisterMoves) {
    // The reg field numbers the special register: D8 is reg 3, r/m 0, so 0F 20 gives "mov eax,
    // cr3" and 0F 22 the same pair reversed. A mod field of 0, as in 0F 20 00, must not turn eax
    // into a memory operand.
    ExpectCases({
        {"0F 20 C0", 3, "mov eax, cr0"},
        {"0F 20 D8", 3, "mov eax, cr3"},
        {"0F 20 00", 3, "mov eax, cr0"},
        {"0F 21 F8", 3, "mov eax, dr7"},
        {"0F 22 D8", 3, "mov cr3, eax"},
        {"0F 23 FB", 3, "mov dr7, ebx"},
        {"0F 24 F6", 3, "mov esi, tr6"},
        {"0F 26 F6", 3, "mov tr6, esi"},
        {"0F 25 C0", 1, "db 0f"},
    });
}

TEST(DecoderTwoByte, ConditionalJumpsAndSets) {
    // Some names differ from the one-byte map's: jp, jnp and jnl here, jpe, jpo and jge there. The
    // two tables can't be merged while the texts are compared exactly.
    const char* jumps[] = {"jo", "jno", "jb", "jnb", "je", "jne", "jbe", "ja",
                           "js", "jns", "jp", "jnp", "jl", "jnl", "jle", "jg"};
    char bytes[32];
    for (int c = 0; c < 16; ++c) {
        std::snprintf(bytes, sizeof bytes, "0F %02X 10 00 00 00", 0x80 + c);
        Line line = DecodeFirst(bytes);
        // The near form is six bytes long, so the target is 00401000 + 6 + 10 = 00401016.
        EXPECT_EQ(line.Text, std::string(jumps[c]) + " 00401016");
        EXPECT_EQ(line.Length, 6u);
        std::snprintf(bytes, sizeof bytes, "0F %02X C1", 0x90 + c);
        line = DecodeFirst(bytes);
        // Adding 1 to the pointer skips the leading j, so "jnb" yields "setnb". This works only
        // while each entry of jumps starts with that single letter.
        EXPECT_EQ(line.Text, "set" + std::string(jumps[c] + 1) + " cl");
        EXPECT_EQ(line.Length, 3u);
    }
    // The 32-bit displacement is signed as well: FFFFFFF0 is -10, which leads from 00401006 back
    // to 00400FF6.
    ExpectCases({
        {"0F 84 10 00 00 00", 6, "je 00401016"},
        {"0F 84 F0 FF FF FF", 6, "je 00400FF6"},
        {"0F 94 C0", 3, "sete al"},
        {"0F 94 00", 3, "sete byte ptr [eax]"},
        {"0F 95 45 FF", 4, "setne [ebp-01]"},
        {"0F 9F 05 00 30 40 00", 7, "setg byte ptr [00403000]"},
        {"67 0F 94 07", 4, "sete byte ptr [bx]"},
    });
}

// When the second byte has no entry in the map, only 0F is used up, and the second byte is decoded
// afresh as a one-byte opcode or prefix.
TEST(DecoderTwoByte, UndefinedSecondBytesLeaveItToTheNextLine) {
    for (const char* bytes : {"0F 04", "0F 0A", "0F 0C", "0F 25", "0F 27", "0F 36", "0F 39"}) {
        const std::vector<Line> lines = DecodeLines(bytes);
        // At least two, since how the rest divides into lines depends on what the second byte
        // means by itself.
        ASSERT_GE(lines.size(), 2u) << bytes;
        EXPECT_EQ(lines[0].Text, "db 0f") << bytes;
        EXPECT_EQ(lines[0].Length, 1u) << bytes;
    }
    // With a third byte the restart is visible: 04 10 becomes a two-byte add with 10 as its
    // immediate.
    const std::vector<Line> lines = DecodeLines("0F 04 10");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Text, "add al, 10");
}

} // namespace
} // namespace zorbix::test
