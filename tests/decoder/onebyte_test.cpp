// Every row of the one-byte map, with its operand-size and address-size forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "decoder/decode_support.h"

namespace zorbix::test {
namespace {

// The eight families lie eight opcodes apart, in the order of mnemonics, so f * 8 + k is form k of
// family f. Only forms 0 to 5 are covered; the opcodes left in each block of eight are checked in
// FixedTexts or are prefixes.
TEST(DecoderOneByte, ArithmeticFamilies) {
    const char* mnemonics[] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
    for (int f = 0; f < 8; ++f) {
        const std::string m = mnemonics[f];
        // Writes the opcode as two hexadecimal digits: for sub (f = 5) and form 3 the value is 43,
        // which gives "2B". The largest value used is 7 * 8 + 5 = 61, or "3D", so both indexes
        // stay inside digits.
        auto op = [&](int k) {
            static const char digits[] = "0123456789ABCDEF";
            return std::string{digits[(f * 8 + k) >> 4], digits[(f * 8 + k) & 15]};
        };
        // Forms 0 and 1 write to the r/m operand, forms 2 and 3 to the register, forms 4 and 5
        // take an immediate. C8 is mod 3, reg 1, r/m 0, hence "al, cl". In the last row 67 selects
        // 16-bit addressing, where 46 means bp plus a byte, and FE is -2; without the prefix 46
        // would name esi.
        const std::string rows[][2] = {
            {op(0) + " C8", m + " al, cl"},
            {op(1) + " D8", m + " eax, ebx"},
            {op(2) + " 03", m + " al, [ebx]"},
            {op(3) + " 45 08", m + " eax, [ebp+08]"},
            {op(4) + " 7F", m + " al, 7F"},
            {op(5) + " 78 56 34 12", m + " eax, 12345678"},
            {"66 " + op(5) + " 34 12", m + " ax, 1234"},
            {"66 " + op(1) + " D8", m + " ax, bx"},
            {"67 " + op(3) + " 46 FE", m + " eax, [bp-02]"},
        };
        // Matched to rows by index, so a new row needs a length here and a higher loop bound
        // below. The prefix counts: 66, the opcode and a two-byte immediate make 4.
        const std::uint32_t lengths[] = {2, 2, 2, 3, 2, 5, 4, 3, 4};
        for (int r = 0; r < 9; ++r) {
            const Line line = DecodeFirst(rows[r][0]);
            EXPECT_EQ(line.Text, rows[r][1]) << rows[r][0];
            EXPECT_EQ(line.Length, lengths[r]) << rows[r][0];
            // Holds for the 12345678 immediate too: in these families a 32-bit number is not
            // marked as a possible string address, unlike the push and mov forms tested below.
            EXPECT_EQ(line.Flags, 0u) << rows[r][0];
        }
    }
}

// The low three bits of these opcodes are the register number, so the three name tables must keep
// the processor's order. Numbers 4 to 7 mean esp to edi in 32 bits but ah to bh in 8 bits.
TEST(DecoderOneByte, RegisterFamilies) {
    const char* regs32[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
    const char* regs16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
    const char* regs8[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
    const struct {
        int Base;
        const char* Mnemonic;
    } families[] = {{0x40, "inc "}, {0x48, "dec "}, {0x50, "push "}, {0x58, "pop "}};
    char bytes[32];
    for (int r = 0; r < 8; ++r) {
        for (const auto& f : families) {
            std::snprintf(bytes, sizeof bytes, "%02X", f.Base + r);
            EXPECT_EQ(DecodeFirst(bytes).Text, std::string(f.Mnemonic) + regs32[r]);
            std::snprintf(bytes, sizeof bytes, "66 %02X", f.Base + r);
            EXPECT_EQ(DecodeFirst(bytes).Text, std::string(f.Mnemonic) + regs16[r]);
        }
        // Register 0 is left out because 90 is listed as nop, not as an exchange of eax with
        // itself; FixedTexts checks it with and without 66.
        if (r > 0) {
            std::snprintf(bytes, sizeof bytes, "%02X", 0x90 + r);
            // There is no blank after the comma in this short form, while the ModR/M form 87 gives
            // "xchg eax, ebx". Texts are compared exactly, so the difference matters.
            EXPECT_EQ(DecodeFirst(bytes).Text, std::string("xchg eax,") + regs32[r]);
            std::snprintf(bytes, sizeof bytes, "66 %02X", 0x90 + r);
            EXPECT_EQ(DecodeFirst(bytes).Text, std::string("xchg ax,") + regs16[r]);
        }
        std::snprintf(bytes, sizeof bytes, "%02X 12", 0xB0 + r);
        EXPECT_EQ(DecodeFirst(bytes).Text, std::string("mov ") + regs8[r] + ", 12");
        EXPECT_EQ(DecodeFirst(bytes).Length, 2u);
        // BB to BF may load the address of string data; B8 to BA are taken as numbers.
        std::snprintf(bytes, sizeof bytes, "%02X 78 56 34 12", 0xB8 + r);
        // The immediate is stored low byte first, so 78 56 34 12 reads as 12345678.
        const Line wide = DecodeFirst(bytes);
        EXPECT_EQ(wide.Text, std::string("mov ") + regs32[r] + ", 12345678");
        EXPECT_EQ(wide.Length, 5u);
        EXPECT_EQ(wide.Flags, r >= 3 ? S : 0u) << bytes;
        std::snprintf(bytes, sizeof bytes, "66 %02X 34 12", 0xB8 + r);
        const Line narrow = DecodeFirst(bytes);
        EXPECT_EQ(narrow.Text, std::string("mov ") + regs16[r] + ", 1234");
        EXPECT_EQ(narrow.Length, 4u);
        // With 66 the immediate has only 16 bits, and the string flag stays clear even for BB to
        // BF.
        EXPECT_EQ(narrow.Flags, 0u) << bytes;
    }
}

// The low four bits of the opcode are the condition number, which is also the index into
// mnemonics. The 0F map has its own name table, with other spellings for some conditions.
TEST(DecoderOneByte, ConditionalJumps) {
    const char* mnemonics[] = {"jo", "jno", "jb",  "jnb", "je", "jne", "jbe", "ja",
                               "js", "jns", "jpe", "jpo", "jl", "jge", "jle", "jg"};
    char bytes[16];
    for (int c = 0; c < 16; ++c) {
        std::snprintf(bytes, sizeof bytes, "%02X 10", 0x70 + c);
        const Line line = DecodeFirst(bytes);
        // The displacement counts from the end of the instruction: 00401000 + 2 + 10 = 00401012.
        EXPECT_EQ(line.Text, std::string(mnemonics[c]) + " 00401012");
        EXPECT_EQ(line.Length, 2u);
    }
    // Byte displacements are signed: 80 is -128, so je goes from 00401002 back to 00400F82, and 7F
    // is the farthest forward jump. In the last row the prefix moves the end to 00401003, giving
    // 00401001, and the target keeps its 32 bits, unlike the 66 E9 row in NearAndFarBranches.
    ExpectCases({
        {"74 80", 2, "je 00400F82"},
        {"7F 7F", 2, "jg 00401081"},
        {"E0 FE", 2, "loopnz 00401000"},
        {"E1 00", 2, "loopz 00401002"},
        {"E2 F0", 2, "loop 00400FF2"},
        {"E3 10", 2, "jcxz 00401012"},
        {"EB FE", 2, "jmp 00401000"},
        {"66 EB FE", 3, "jmp 00401001"},
    });
}

TEST(DecoderOneByte, FixedTexts) {
    ExpectCases({
        {"06", 1, "push es"},     {"07", 1, "pop es"},        {"0E", 1, "push cs"},      {"16", 1, "push ss"},
        {"17", 1, "pop ss"},      {"1E", 1, "push ds"},       {"1F", 1, "pop ds"},       {"27", 1, "daa"},
        {"2F", 1, "das"},         {"37", 1, "aaa"},           {"3F", 1, "aas"},          {"60", 1, "pushad"},
        {"66 60", 2, "pusha"},    {"61", 1, "popad"},         {"66 61", 2, "popa"},      {"6C", 1, "insb"},
        {"6D", 1, "inswd"},       {"66 6D", 2, "insw"},       {"6E", 1, "outsb"},        {"6F", 1, "outsd"},
        {"66 6F", 2, "outsw"},    {"90", 1, "nop"},           {"66 90", 2, "nop"},       {"98", 1, "cwde"},
        {"66 98", 2, "cbw"},      {"99", 1, "cdq"},           {"66 99", 2, "cwd"},       {"9B", 1, "wait"},
        {"9C", 1, "pushfd"},      {"66 9C", 2, "pushf"},      {"9D", 1, "popfd"},        {"66 9D", 2, "popf"},
        {"9E", 1, "sahf"},        {"9F", 1, "lahf"},          {"A4", 1, "movsb"},        {"A5", 1, "movsd"},
        {"66 A5", 2, "movsw"},    {"A6", 1, "cmpsb"},         {"A7", 1, "cmpsd"},        {"66 A7", 2, "cmpsw"},
        {"AA", 1, "stosb"},       {"AB", 1, "stosd"},         {"66 AB", 2, "stosw"},     {"AC", 1, "lodsb"},
        {"AD", 1, "lodsd"},       {"66 AD", 2, "lodsw"},      {"AE", 1, "scasb"},        {"AF", 1, "scasd"},
        {"66 AF", 2, "scasw"},    {"C3", 1, "ret"},           {"C9", 1, "leave"},        {"CB", 1, "retf"},
        {"CC", 1, "int 03"},      {"CE", 1, "into"},          {"CF", 1, "iret"},         {"D7", 1, "xlat"},
        {"EC", 1, "in al, dx"},   {"ED", 1, "in eax, dx"},    {"66 ED", 2, "in ax, dx"}, {"EE", 1, "out dx, al"},
        {"EF", 1, "out dx, eax"}, {"66 EF", 2, "out dx, ax"}, {"F0", 1, "lock"},         {"F2", 1, "repnz"},
        {"F3", 1, "repz"},        {"F4", 1, "hlt"},           {"F5", 1, "cmc"},          {"F8", 1, "clc"},
        {"F9", 1, "stc"},         {"FA", 1, "cli"},           {"FB", 1, "sti"},          {"FC", 1, "cld"},
        {"FD", 1, "std"},
    });
}

// A byte without a meaning becomes a data line and takes nothing after it along. D4 and D5 count
// as instructions only when 0A follows, as OperandRows shows. A prefix stays on the data line: 66
// F1 has length 2, though the text names only f1.
TEST(DecoderOneByte, UndefinedBytesStandAlone) {
    ExpectCases({
        {"D6 90", 1, "db d6"},
        {"F1 90", 1, "db f1"},
        {"D4 08", 1, "db d4"},
        {"D5 10", 1, "db d5"},
        {"66 F1", 2, "db f1"},
    });
    // Shows where decoding resumes: after the one-byte line for D4, the pair 08 00 is read as an
    // instruction of its own.
    const std::vector<Line> lines = DecodeLines("D4 08 00");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Text, "or [eax], al");
}

// Byte immediates of push and imul are sign-extended to the operand size before printing: 6A FF
// gives FFFFFFFF, and FFFF behind 66. The count of ret stays 16 bits wide in both sizes. Far
// pointers store the offset before the selector, so 78 56 34 12 00 10 prints as 1000:12345678.
TEST(DecoderOneByte, OperandRows) {
    ExpectCases({
        {"62 01", 2, "bound [ecx], eax"},
        {"63 C1", 2, "arpl ecx, eax"},
        {"68 00 20 40 00", 5, "push 00402000", S},
        {"66 68 34 12", 4, "push 1234"},
        {"69 C0 10 00 00 00", 6, "imul eax, eax, 00000010"},
        {"69 45 08 10 00 00 00", 7, "imul eax, [ebp+08], 00000010"},
        {"66 69 C0 10 00", 5, "imul ax, ax, 0010"},
        {"6A FF", 2, "push FFFFFFFF"},
        {"6A 7F", 2, "push 0000007F"},
        {"66 6A FF", 3, "push FFFF"},
        {"6B C0 F0", 3, "imul eax, eax, FFFFFFF0"},
        {"6B 44 24 04 03", 5, "imul eax, [esp + 04], 00000003"},
        {"66 6B C0 F0", 4, "imul ax, ax, FFF0"},
        {"84 C8", 2, "test al, cl"},
        {"85 D8", 2, "test eax, ebx"},
        {"86 C8", 2, "xchg al, cl"},
        {"87 D8", 2, "xchg eax, ebx"},
        {"88 C8", 2, "mov al, cl"},
        {"89 D8", 2, "mov eax, ebx"},
        {"8A 03", 2, "mov al, [ebx]"},
        {"8B 45 FC", 3, "mov eax, [ebp-04]"},
        {"8C 1D 00 30 40 00", 6, "mov [00403000], ds"},
        {"8D 04 00", 3, "lea eax, [eax + eax]"},
        {"8E 5D 08", 3, "mov ds, [ebp+08]"},
        {"9A 78 56 34 12 00 10", 7, "call 1000:12345678"},
        {"66 9A 34 12 00 10", 6, "call 1000:1234"},
        {"C2 08 00", 3, "ret 0008"},
        {"66 C2 08 00", 4, "ret 0008"},
        {"C4 45 08", 3, "les eax, [ebp+08]"},
        {"C5 45 08", 3, "lds eax, [ebp+08]"},
        {"C8 10 00 01", 4, "enter 0010, 01"},
        {"CA 04 00", 3, "retf 0004"},
        {"CD 21", 2, "int 21"},
        {"D4 0A", 2, "aam"},
        {"D5 0A", 2, "aad"},
        {"E4 60", 2, "in al, 60"},
        {"E5 60", 2, "in eax, 60"},
        {"66 E5 60", 3, "in ax, 60"},
        {"E6 60", 2, "out 60, al"},
        {"E7 60", 2, "out 60, eax"},
        {"66 E7 60", 3, "out 60, ax"},
        {"A8 01", 2, "test al, 01"},
        {"A9 78 56 34 12", 5, "test eax, 12345678"},
        {"66 A9 34 12", 4, "test ax, 1234"},
    });
}

// The address prefix 67 alone sets the width of the offset; 66 changes just the register. So 66 A1
// still reads four address bytes and has length 6. The string flag is expected for loads from a
// 32-bit offset, not for stores or 16-bit offsets.
TEST(DecoderOneByte, AbsoluteOffsetMoves) {
    ExpectCases({
        {"A0 00 20 40 00", 5, "mov al, [00402000]", S},
        {"67 A0 00 20", 4, "mov al, [2000]"},
        {"64 A0 00 20 40 00", 6, "mov al, fs:[00402000]", S},
        {"A1 00 20 40 00", 5, "mov eax, [00402000]", S},
        {"66 A1 00 20 40 00", 6, "mov ax, [00402000]", S},
        {"67 A1 00 20", 4, "mov eax, [2000]"},
        {"66 67 A1 00 20", 5, "mov ax, [2000]"},
        {"A2 00 20 40 00", 5, "mov [00402000], al"},
        {"67 A2 00 20", 4, "mov [2000], al"},
        {"A3 00 20 40 00", 5, "mov [00402000], eax"},
        {"66 A3 00 20 40 00", 6, "mov [00402000], ax"},
        {"26 A3 00 20 40 00", 6, "mov es:[00402000], eax"},
        {"67 A3 00 20", 4, "mov [2000], eax"},
    });
}

TEST(DecoderOneByte, NearAndFarBranches) {
    // The displacement FFFFEFFB is -1005, so E9 goes from 00401005 to 00400000. Behind 66 both
    // displacement and target have 16 bits: 1000 + 4 + 10 = 1014. Far forms hold an absolute
    // address and add nothing.
    ExpectCases({
        {"E8 00 00 00 00", 5, "call 00401005", R},
        {"E8 FB FF FF FF", 5, "call 00401000", R},
        {"E9 FB EF FF FF", 5, "jmp 00400000", R},
        {"E8 00 00 C0 FF", 5, "call 00001005", R},
        {"66 E9 10 00", 4, "jmp 1014"},
        {"66 E8 FC FF", 4, "call 1000"},
        {"EA 78 56 34 12 00 10", 7, "jmp 1000:12345678"},
        {"66 EA 34 12 00 10", 6, "jmp 1000:1234"},
    });
    // A 16-bit target wraps: 1004 + EFFC = 10000, of which 0000 remains. The test keeps its own
    // TestCode because the number is read from the decoder's state after the line is done.
    TestCode s;
    DecodeLines(s, "66 E8 FC EF");
    EXPECT_EQ(s.Decoder.BranchTarget16, 0x0000);
}

} // namespace
} // namespace zorbix::test
