// The handler set of 16-bit code: its sharing with the 32-bit set, every row whose text
// differs, the relative targets kept to 16 bits and the flags for the 16-bit walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "decoder/decode_support.h"
#include "decoder/decoder.h"

namespace zorbix::test {
namespace {

// The rows whose text does not depend on the default sizes.
constexpr std::uint8_t SharedRows[] = {0x06, 0x07, 0x0E, 0x14, 0x16, 0x17, 0x1E, 0x1F, 0x27, 0x2F, 0x34, 0x37, 0x3F,
                                       0x6C, 0x6E, 0x90, 0x9E, 0x9F, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE, 0xB0, 0xB1,
                                       0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xC3, 0xC8, 0xC9, 0xCB, 0xCC, 0xCD, 0xCE,
                                       0xCF, 0xD4, 0xD5, 0xD7, 0xE4, 0xE5, 0xE6, 0xE7, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
                                       0xF2, 0xF3, 0xF4, 0xF5, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD};

// Bytes that decode to nothing in either set: the prefixes (taken by the walk) and F1.
constexpr std::uint8_t DataOnlyRows[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF1};

// The length of the list comes from the array itself, so a row added to a list needs no other
// change.
template <std::size_t N>
bool Contains(const std::uint8_t (&rows)[N], int op) {
    return std::find(std::begin(rows), std::end(rows), op) != std::end(rows);
}

// Checks the split in both directions. A handler that becomes shared, or stops being shared, fails
// here until the list above is changed to match.
TEST(Decoder16Set, SharesExactlyTheSizeIndependentRows) {
    for (int op = 0; op < 256; ++op) {
        // The rows that decode to nothing are also the same in both sets.
        if (Contains(SharedRows, op) || Contains(DataOnlyRows, op))
            EXPECT_EQ(DecodeSet16[op], DecodeSet32[op]) << "opcode " << op;
        else
            EXPECT_NE(DecodeSet16[op], DecodeSet32[op]) << "opcode " << op;
    }
}

// The worked examples of 16-bit code, at offset 0100 unless the case says otherwise.
TEST(Decoder16Set, WorkedExamples) {
    // Each case gives the bytes, the length, the text and, where there are any, the flags.
    // Relative targets count from the end of the instruction: E8 FD FF ends at 0103, and adding
    // FFFD gives 0100 within 16 bits. A doubled prefix becomes a data line of one byte, and the
    // second prefix is left for the next line.
    ExpectCases16({
        {"B8 34 12", 3, "mov ax, 1234", W | S16},
        {"66 B8 78 56 34 12", 6, "mov eax, 12345678"},
        {"8B 46 FE", 3, "mov ax, [bp-02]"},
        {"67 8B 45 FC", 4, "mov ax, [ebp-04]"},
        {"E8 FD FF", 3, "call 0100", W},
        {"D6", 1, "setalc"},
        {"60", 1, "pusha"},
        {"66 60", 2, "pushad"},
        {"9A 00 00 12 34", 5, "call 3412:0000", W},
        {"C7 06 00 05 34 12", 6, "mov word ptr [0500], 1234", W},
        {"D1 E0", 2, "shl ax, 01"},
        {"67 D1 E0", 3, "shl ax, 1"},
        {"0F 84 10 00", 4, "je 0114"},
        {"0F 94 C0", 3, "sete al"},
        {"0F 00 D6", 3, "lldt si"},
        {"0F 01 16 00 05", 5, "lgdt [0500]"},
        {"0F A2", 2, "undocumented"},
        {"0F 20 C0", 3, "mov eax, cr0"},
        {"0F 04", 1, "db 0f"},
        {"D8 07", 2, "fadd dword ptr [bx]"},
        {"DB 2E 00 05", 4, "fld tbyte ptr [0500]"},
        {"0F B6 00", 3, "movzx ax, byte ptr [bx+si]", ZB},
        {"66 0F B7 46 04", 5, "movzx eax, word ptr [bp+04]", ZW},
        {"0F B6 C0", 3, "movzx ax, al", ZB},
        {"0F 02 46 FE", 4, "lar ax, [bp-02]"},
        {"0F 00 50 04", 4, "lldt [bx+si+04]"},
        {"0F 01 06 00 05", 5, "sgdt [0500]"},
        {"0F 95 07", 3, "setne [bx]"},
        // The prefixes behave as in 32-bit code.
        {"66 66 8B C0", 1, "db 66"},
        {"67 67", 1, "db 67"},
        {"66 67 8B 00", 4, "mov eax, [eax]"},
        {"00 07", 2, "add [bx], al"},
    });
    // Short jumps whose result depends on where they stand, so each has its own base.
    const struct {
        const char* Bytes;
        std::uint32_t Base;
        const char* Text;
    } placed[] = {
        {"74 FE", 0x0000, "je 0000"},
        {"EB 80", 0x0010, "jmp FF92"},
        {"E2 EE", 0x0100, "loop 00F0"},
        {"E3 1E", 0x0100, "jcxz 0120"},
    };
    // EB 80 at 0010 ends at 0012. Going back 80h passes the start of the segment, and the target
    // wraps to FF92.
    for (const auto& c : placed) {
        const std::vector<Line> lines = DecodeLines16(c.Bytes, c.Base);
        ASSERT_FALSE(lines.empty()) << c.Bytes;
        EXPECT_EQ(lines[0].Text, c.Text) << c.Bytes;
    }
}

// The eight operations lie eight opcodes apart, and the first six opcodes of each block have the
// same operand forms in each family.
TEST(Decoder16OneByte, ArithmeticFamilies) {
    const char* mnemonics[] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
    char op[8][3];
    for (int f = 0; f < 8; ++f) {
        const std::string m = mnemonics[f];
        // For cmp, f is 7 and its opcodes are 38 to 3D; the last, with k 5, takes a 16-bit
        // constant into ax.
        for (int k = 0; k < 6; ++k)
            std::snprintf(op[k], sizeof op[k], "%02X", f * 8 + k);
        const std::string o[6] = {op[0], op[1], op[2], op[3], op[4], op[5]};
        // The four arrays here run in parallel: entry r of each describes the same instruction.
        // They have to be changed together.
        const std::string bytes[] = {o[0] + " C8",
                                     o[1] + " D8",
                                     o[2] + " 07",
                                     o[3] + " 46 08",
                                     o[4] + " 7F",
                                     o[5] + " 34 12",
                                     "66 " + o[5] + " 78 56 34 12",
                                     "66 " + o[1] + " D8",
                                     "67 " + o[3] + " 45 08",
                                     o[1] + " 06 00 05"};
        const std::string texts[] = {m + " al, cl",       m + " ax, bx",    m + " al, [bx]",      m + " ax, [bp+08]",
                                     m + " al, 7F",       m + " ax, 1234",  m + " eax, 12345678", m + " eax, ebx",
                                     m + " ax, [ebp+08]", m + " [0500], ax"};
        const std::uint32_t lengths[] = {2, 2, 2, 3, 2, 3, 6, 3, 4, 4};
        // Only the form with ax and a 16-bit constant carries a flag. The same opcode with 66h
        // takes a 32-bit constant and has none.
        const unsigned flags[] = {0, 0, 0, 0, 0, W, 0, 0, 0, 0};
        for (int r = 0; r < 10; ++r) {
            const Line line = DecodeFirst16(bytes[r]);
            EXPECT_EQ(line.Text, texts[r]) << bytes[r];
            EXPECT_EQ(line.Length, lengths[r]) << bytes[r];
            EXPECT_EQ(line.Flags, flags[r]) << bytes[r];
        }
    }
}

TEST(Decoder16OneByte, RegisterFamilies) {
    const char* regs32[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
    const char* regs16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
    // The register number is added to the base opcode, so 43 is inc bx and, with 66h, inc ebx.
    const struct {
        int Base;
        const char* Mnemonic;
    } families[] = {{0x40, "inc "}, {0x48, "dec "}, {0x50, "push "}, {0x58, "pop "}};
    char bytes[32];
    for (int r = 0; r < 8; ++r) {
        for (const auto& f : families) {
            std::snprintf(bytes, sizeof bytes, "%02X", f.Base + r);
            EXPECT_EQ(DecodeFirst16(bytes).Text, std::string(f.Mnemonic) + regs16[r]);
            std::snprintf(bytes, sizeof bytes, "66 %02X", f.Base + r);
            EXPECT_EQ(DecodeFirst16(bytes).Text, std::string(f.Mnemonic) + regs32[r]);
        }
        // Register 0 would give 90, which is nop and not an exchange.
        if (r > 0) {
            std::snprintf(bytes, sizeof bytes, "%02X", 0x90 + r);
            // The exchange texts have no blank after the comma, unlike those of mov.
            EXPECT_EQ(DecodeFirst16(bytes).Text, std::string("xchg ax,") + regs16[r]);
            std::snprintf(bytes, sizeof bytes, "66 %02X", 0x90 + r);
            EXPECT_EQ(DecodeFirst16(bytes).Text, std::string("xchg eax,") + regs32[r]);
        }
        // Every mov r16, imm16 may load a relocated word or the offset of string data.
        std::snprintf(bytes, sizeof bytes, "%02X 34 12", 0xB8 + r);
        // Decoded once and kept, because text, length and flags are all checked.
        const Line narrow = DecodeFirst16(bytes);
        EXPECT_EQ(narrow.Text, std::string("mov ") + regs16[r] + ", 1234");
        EXPECT_EQ(narrow.Length, 3u);
        EXPECT_EQ(narrow.Flags, W | S16) << bytes;
        std::snprintf(bytes, sizeof bytes, "66 %02X 78 56 34 12", 0xB8 + r);
        const Line wide = DecodeFirst16(bytes);
        EXPECT_EQ(wide.Text, std::string("mov ") + regs32[r] + ", 12345678");
        EXPECT_EQ(wide.Length, 6u);
        // With 66h the constant is 32 bits wide, and both flags of the 16-bit form must be gone.
        EXPECT_EQ(wide.Flags, 0u) << bytes;
    }
}

TEST(Decoder16OneByte, SizedTextsAreReversed) {
    // In 16-bit code the bare opcode has the 16-bit name and 66h selects the 32-bit one. The extra
    // 90 after D6 and F1 shows that only one byte is taken.
    ExpectCases16({
        {"60", 1, "pusha"},           {"66 60", 2, "pushad"}, {"61", 1, "popa"},
        {"66 61", 2, "popad"},        {"6D", 1, "insw"},      {"66 6D", 2, "inswd"},
        {"6F", 1, "outsw"},           {"66 6F", 2, "outsd"},  {"98", 1, "cbw"},
        {"66 98", 2, "cwde"},         {"99", 1, "cwd"},       {"66 99", 2, "cdq"},
        {"9C", 1, "pushf"},           {"66 9C", 2, "pushfd"}, {"9D", 1, "popf"},
        {"66 9D", 2, "popfd"},        {"A5", 1, "movsw"},     {"66 A5", 2, "movsd"},
        {"A7", 1, "cmpsw"},           {"66 A7", 2, "cmpsd"},  {"AB", 1, "stosw"},
        {"66 AB", 2, "stosd"},        {"AD", 1, "lodsw"},     {"66 AD", 2, "lodsd"},
        {"AF", 1, "scasw"},           {"66 AF", 2, "scasd"},  {"9B", 1, "wait"},
        {"D6 90", 1, "setalc"},       {"F1 90", 1, "db f1"},  {"C2 08 00", 3, "ret 0008"},
        {"CA 04 00", 3, "retf 0004"},
    });
}

// The shared rows run the 32-bit handlers, which take the width of in and out from the kind
// of code: 16 bits here, 32 with 66h.
TEST(Decoder16OneByte, SharedRowsNameTheRegistersOf16BitCode) {
    // Rows with byte operands, such as E4 and EC, keep their text whatever the operand size. D4 is
    // aam only with the operand 0A; with 08 it becomes a data line of one byte.
    ExpectCases16({
        {"E5 60", 2, "in ax, 60"},
        {"66 E5 60", 3, "in eax, 60"},
        {"E7 60", 2, "out 60, ax"},
        {"66 E7 60", 3, "out 60, eax"},
        {"ED", 1, "in ax, dx"},
        {"66 ED", 2, "in eax, dx"},
        {"EF", 1, "out dx, ax"},
        {"66 EF", 2, "out dx, eax"},
        {"E4 60", 2, "in al, 60"},
        {"EC", 1, "in al, dx"},
        {"B4 12", 2, "mov ah, 12"},
        {"C8 10 00 01", 4, "enter 0010, 01"},
        {"CD 21", 2, "int 21"},
        {"D4 0A", 2, "aam"},
        {"D4 08", 1, "db d4"},
        {"A8 01", 2, "test al, 01"},
        {"14 7F", 2, "adc al, 7F"},
        {"90", 1, "nop"},
    });
}

TEST(Decoder16OneByte, OperandRows) {
    // Byte constants are widened with their sign to the operand size: 6A FF prints FFFF, and
    // FFFFFFFF with 66h. A far call with 66h takes four bytes of offset before the two of the
    // segment, eight bytes in all. The push of a constant has its flags only without 66h.
    ExpectCases16({
        {"62 01", 2, "bound [bx+di], ax"},
        {"63 C1", 2, "arpl cx, ax"},
        {"68 00 20", 3, "push 2000", W | S16},
        {"66 68 00 20 40 00", 6, "push 00402000"},
        {"69 C0 10 00", 4, "imul ax, ax, 0010"},
        {"66 69 C0 10 00 00 00", 7, "imul eax, eax, 00000010"},
        {"6A FF", 2, "push FFFF"},
        {"66 6A FF", 3, "push FFFFFFFF"},
        {"6B 46 04 F0", 4, "imul ax, [bp+04], FFF0"},
        {"66 6B C0 F0", 4, "imul eax, eax, FFFFFFF0"},
        {"85 D8", 2, "test ax, bx"},
        {"87 D8", 2, "xchg ax, bx"},
        {"89 D8", 2, "mov ax, bx"},
        {"8A 07", 2, "mov al, [bx]"},
        {"8B 86 00 01", 4, "mov ax, [bp+0100]"},
        {"8C D8", 2, "mov ax, ds"},
        {"8C 1E 00 30", 4, "mov [3000], ds"},
        {"8D 40 10", 3, "lea ax, [bx+si+10]"},
        {"8E 5E 08", 3, "mov ds, [bp+08]"},
        {"66 9A 78 56 34 12 00 10", 8, "call 1000:12345678"},
        {"C4 5E 08", 3, "les bx, [bp+08]"},
        {"C5 36 00 05", 4, "lds si, [0500]"},
        {"A9 34 12", 3, "test ax, 1234", W},
        {"66 A9 78 56 34 12", 6, "test eax, 12345678"},
        {"26 8B 07", 3, "mov ax, es:[bx]"},
    });
}

TEST(Decoder16OneByte, AbsoluteOffsetMoves) {
    // The two prefixes act on different parts here. 67h widens the offset in the instruction from
    // two bytes to four, while 66h changes only the register.
    ExpectCases16({
        {"A0 00 20", 3, "mov al, [2000]"},
        {"67 A0 00 20 40 00", 6, "mov al, [00402000]"},
        {"A1 00 20", 3, "mov ax, [2000]"},
        {"66 A1 00 20", 4, "mov eax, [2000]"},
        {"67 A1 00 20 40 00", 6, "mov ax, [00402000]"},
        {"A2 00 20", 3, "mov [2000], al"},
        {"A3 00 20", 3, "mov [2000], ax"},
        {"66 A3 00 20", 4, "mov [2000], eax"},
        {"2E A3 00 20", 4, "mov cs:[2000], ax"},
    });
}

TEST(Decoder16OneByte, RelativeTargetsStayInTheSegment) {
    // In the order of the low four bits of the opcode. Some names are not those of the long jumps:
    // 7A is jpe here, while 0F 8A is jp.
    const char* jumps[] = {"jo", "jno", "jb",  "jnb", "je", "jne", "jbe", "ja",
                           "js", "jns", "jpe", "jpo", "jl", "jge", "jle", "jg"};
    char bytes[16];
    // Two bytes at 0100 end at 0102, and 10h more is 0112.
    for (int c = 0; c < 16; ++c) {
        std::snprintf(bytes, sizeof bytes, "%02X 10", 0x70 + c);
        const Line line = DecodeFirst16(bytes);
        EXPECT_EQ(line.Text, std::string(jumps[c]) + " 0112");
        EXPECT_EQ(line.Length, 2u);
        EXPECT_EQ(line.Flags, 0u);
    }
    // With 66h the target prints as eight digits, and the prefix counts in the length: 66 EB FE
    // ends at 0103, so going back two gives 00000101. The conditional jumps and loops carry no
    // flag, but EB, E9 and EA do in their 16-bit form.
    ExpectCases16({
        {"E0 FE", 2, "loopnz 0100"},
        {"E1 00", 2, "loopz 0102"},
        {"EB FE", 2, "jmp 0100", W},
        {"66 EB FE", 3, "jmp 00000101"},
        {"66 74 10", 3, "je 00000113"},
        {"E9 00 10", 3, "jmp 1103", W},
        {"66 E8 00 00 00 00", 6, "call 00000106"},
        {"66 E9 FA FF FF FF", 6, "jmp 00000100"},
        {"EA 34 12 00 10", 5, "jmp 1000:1234", W},
        {"66 EA 78 56 34 12 00 10", 8, "jmp 1000:12345678"},
    });
    // Past the end of the segment and below its start the targets wrap around.
    const struct {
        // Base is chosen so that the sum leaves the 16-bit range, or so that the base itself lies
        // above it.
        const char* Bytes;
        std::uint32_t Base;
        const char* Text;
        int Target16; // BranchTarget16 of the rel16 forms, or -1
    } wrapped[] = {
        {"E8 00 00", 0xFFFE, "call 0001", 0x0001},
        {"E9 F0 FF", 0x0004, "jmp FFF7", 0xFFF7},
        {"E8 00 00", 0x00012345, "call 2348", 0x2348},
        {"EB 7F", 0xFFF0, "jmp 0071", -1},
        {"74 80", 0x0000, "je FF82", -1},
        {"0F 85 00 80", 0x8000, "jne 0004", -1},
        {"66 0F 84 FA FF FF FF", 0x0000, "je 00000001", -1},
        {"66 E8 00 00 01 00", 0x1000, "call 00001006", -1},
    };
    // E8 00 00 at FFFE ends at 10001, which becomes 0001. At 00012345 the end is 12348 and only
    // 2348 is kept. The last case has a 32-bit displacement: 1006 + 10000 = 11006 is also cut to
    // 16 bits, but prints as eight digits.
    for (const auto& c : wrapped) {
        // A new code object for each case, so that a target left by the case before cannot pass
        // for this one's.
        TestCode s;
        // The kind has to be set as well as the handler set, because the shared handlers look at
        // it.
        s.Kind = CodeKind::Code16;
        const std::vector<Line> lines = DecodeLines(s, c.Bytes, c.Base, DecodeSet16);
        ASSERT_FALSE(lines.empty()) << c.Bytes;
        EXPECT_EQ(lines[0].Text, c.Text) << c.Bytes;
        // The value -1 marks the forms whose stored target is not checked.
        if (c.Target16 >= 0) {
            EXPECT_EQ(s.Decoder.BranchTarget16, c.Target16) << c.Bytes;
        }
    }
}

// Each opcode with a register operand and spare bytes, without and with 66h: the flags for
// the 16-bit walk come from the listed rows in their 16-bit form, and from nothing else.
TEST(Decoder16OneByte, WalkFlagsOnlyOnTheirRows) {
    // Each opcode that must report a word operand in 16-bit code. Leaving one out fails the test
    // just as a wrong flag does.
    const std::uint8_t fixupRows[] = {0x05, 0x0D, 0x15, 0x1D, 0x25, 0x2D, 0x35, 0x3D, 0x68, 0x9A, 0xA9, 0xB8,
                                      0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC7, 0xE8, 0xE9, 0xEA, 0xEB};
    // These rows are also in the list above, so they expect both flags together.
    const std::uint8_t stringRows[] = {0x68, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF};
    char bytes[40];
    for (int op = 0; op < 256; ++op) {
        // After 0F or a prefix the next byte decides the instruction, so the first byte alone says
        // nothing about the flags.
        if (op == 0x0F || op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E || (op >= 0x64 && op <= 0x67)) continue;
        const bool fixup = Contains(fixupRows, op), string = Contains(stringRows, op);
        // C0 serves as a ModR/M byte that names registers, or as part of a constant. The six bytes
        // after it are enough for the longest form, the far pointer with 66h.
        std::snprintf(bytes, sizeof bytes, "%02X C0 11 22 33 44 55 66", op);
        const Line plain = DecodeFirst16(bytes);
        // B8 expects both flags, EA only the first, and an opcode in neither list none at all.
        EXPECT_EQ(plain.Flags, (fixup ? W : 0u) | (string ? S16 : 0u)) << bytes << plain.Text;
        std::snprintf(bytes, sizeof bytes, "66 %02X C0 11 22 33 44 55 66", op);
        // With 66h no opcode may set a flag, the listed ones included.
        EXPECT_EQ(DecodeFirst16(bytes).Flags, 0u) << bytes;
    }
}

TEST(Decoder16ModRm, AddressingForms) {
    // ModR/M 36 has mode 0 and r/m 6, which means a bare offset and not [bp]; an address of bp
    // alone therefore needs a zero displacement and prints as [bp+00]. Displacements are signed,
    // so the byte 80 prints as -80 and the word 8000 as -8000. The form with a SIB byte and a
    // displacement has blanks around its plus sign, unlike the others.
    ExpectCases16({
        {"8B 00", 2, "mov ax, [bx+si]"},
        {"8B 09", 2, "mov cx, [bx+di]"},
        {"8B 12", 2, "mov dx, [bp+si]"},
        {"8B 1B", 2, "mov bx, [bp+di]"},
        {"8B 24", 2, "mov sp, [si]"},
        {"8B 2D", 2, "mov bp, [di]"},
        {"8B 36 00 05", 4, "mov si, [0500]"},
        {"8B 3F", 2, "mov di, [bx]"},
        {"8B 46 00", 3, "mov ax, [bp+00]"},
        {"8B 47 80", 3, "mov ax, [bx-80]"},
        {"8B 80 10 00", 4, "mov ax, [bx+si+0010]"},
        {"8B 86 00 80", 4, "mov ax, [bp-8000]"},
        {"8B C1", 2, "mov ax, cx"},
        {"66 8B 46 FE", 4, "mov eax, [bp-02]"},
        {"67 8B 04 24", 4, "mov ax, [esp]"},
        {"67 8B 05 00 30 40 00", 7, "mov ax, [00403000]"},
        {"66 67 8B 44 24 04", 6, "mov eax, [esp + 04]"},
        {"36 8B 07", 3, "mov ax, ss:[bx]"},
    });
}

// ModR/M C1 + reg: the register form with r/m 001; 06 + reg: the bare offset [0500].
TEST(Decoder16Groups, EveryRegFieldInBothOperandForms) {
    // One row for each opcode whose operation is chosen by the reg field. A null name stands for a
    // field value that decodes to no instruction.
    const struct {
        int Opcode;
        const char* Tail;
        const char* Mnemonics[8];
        const char* Register; // text after the mnemonic with r/m 001
        const char* Memory;   // text after the mnemonic with [0500]
        std::uint32_t Length; // register form; the memory form has two bytes more
    } cases[] = {
        {0x80, "05", {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"}, "cl, 05", "byte ptr [0500], 05", 3},
        {0x81,
         "34 12",
         {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"},
         "cx, 1234",
         "word ptr [0500], 1234",
         4},
        {0x83, "F8", {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"}, "cx, FFF8", "word ptr [0500], FFF8", 3},
        {0x8F, "", {"pop", "pop", "pop", "pop", "pop", "pop", "pop", "pop"}, "cx", "word ptr [0500]", 2},
        {0xC0, "04", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "cl, 04", "byte ptr [0500], 04", 3},
        {0xC1, "04", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "cx, 04", "word ptr [0500], 04", 3},
        {0xC6, "05", {"mov", "mov", "mov", "mov", "mov", "mov", "mov", "mov"}, "cl, 05", "byte ptr [0500], 05", 3},
        {0xD0, "", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "cl, 01", "byte ptr [0500], 01", 2},
        {0xD1, "", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "cx, 01", "word ptr [0500], 01", 2},
        {0xD2, "", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "cl, cl", "byte ptr [0500], cl", 2},
        {0xD3, "", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "cx, cl", "word ptr [0500], cl", 2},
        {0xF6, "", {nullptr, nullptr, "not", "neg", "mul", "imul", "div", "idiv"}, "cl", "byte ptr [0500]", 2},
        {0xF7, "", {nullptr, nullptr, "not", "neg", "mul", "imul", "div", "idiv"}, "cx", "word ptr [0500]", 2},
        {0xFE, "", {"inc", "dec", nullptr, nullptr, nullptr, nullptr, "push", nullptr}, "cl", "byte ptr [0500]", 2},
        {0xFF, "", {"inc", "dec", "call", "call far", "jmp", "jmp far", "push", nullptr}, "cx", "word ptr [0500]", 2},
    };
    for (const auto& c : cases) {
        for (int reg = 0; reg < 8; ++reg) {
            // Field 0 of F6 and F7 is test, which takes a constant that the other fields do not
            // have. It is checked by the cases after the loop; field 1 stays in and must give a
            // data line.
            if (c.Mnemonics[reg] == nullptr && (c.Opcode == 0xF6 || c.Opcode == 0xF7) && reg == 0) continue;
            char bytes[2][64];
            // The reg field sits in bits 3 to 5. For reg 4 the two bytes are E1 and 26.
            std::snprintf(bytes[0], sizeof bytes[0], "%02X %02X %s", c.Opcode, 0xC1 | (reg << 3), c.Tail);
            std::snprintf(bytes[1], sizeof bytes[1], "%02X %02X 00 05 %s", c.Opcode, 0x06 | (reg << 3), c.Tail);
            for (int form = 0; form < 2; ++form) {
                const Line line = DecodeFirst16(bytes[form]);
                if (c.Mnemonics[reg] == nullptr) {
                    char data[8];
                    // A refused opcode prints in small letters and takes one byte, so its operand
                    // bytes are decoded again as the next line.
                    std::snprintf(data, sizeof data, "db %02x", c.Opcode);
                    EXPECT_EQ(line.Text, data) << bytes[form];
                    EXPECT_EQ(line.Length, 1u) << bytes[form];
                    continue;
                }
                const std::string operand = form == 0 ? c.Register : c.Memory;
                EXPECT_EQ(line.Text, std::string(c.Mnemonics[reg]) + " " + operand) << bytes[form];
                // The memory form adds the two bytes of the offset 0500: the word constant of 81
                // needs four bytes with a register and six here.
                EXPECT_EQ(line.Length, c.Length + 2 * form) << bytes[form];
                EXPECT_EQ(line.Flags, 0u) << bytes[form];
            }
        }
    }
    // Adds the test forms, the prefixes and the flag of C7. The constant of 81 carries no flag
    // although it has the same width. With 67h the shift by one prints "1" and not "01", and 83
    // loses its size words. In 67 FE 38 the prefix counts in the length of the data line.
    ExpectCases16({
        {"F6 C1 05", 3, "test cl, 05"},
        {"F7 C1 34 12", 4, "test cx, 1234"},
        {"66 F7 C1 78 56 34 12", 7, "test ecx, 12345678"},
        {"F7 C8", 1, "db f7"},
        {"C7 C1 34 12", 4, "mov cx, 1234", W},
        {"66 C7 C1 78 56 34 12", 7, "mov ecx, 12345678"},
        {"67 C7 00 34 12", 5, "mov word ptr [eax], 1234", W},
        {"66 81 06 00 05 78 56 34 12", 9, "add dword ptr [0500], 12345678"},
        {"66 83 C0 FF", 4, "add eax, FFFFFFFF"},
        {"66 D1 E0", 3, "shl eax, 01"},
        {"67 D1 20", 3, "shl word ptr [eax], 1"},
        {"83 46 FE 01", 4, "add word ptr [bp-02], 0001"},
        {"67 83 45 FE 01", 5, "add [ebp-02], 0001"},
        {"FE 38", 1, "db fe"},
        {"67 FE 38", 2, "db fe"},
    });
}

// Calls and jumps through memory are import slots only in 32-bit addressing.
TEST(Decoder16Groups, IndirectBranchesOnlyWith32BitAddressing) {
    // 15 under 67h is a bare 32-bit address and gets both flags. 20 goes through eax, so there is
    // no address to report and only the first flag remains.
    ExpectCases16({
        {"FF 16 00 05", 4, "call word ptr [0500]"},
        {"FF E0", 2, "jmp ax"},
        {"FF 1E 00 05", 4, "call far word ptr [0500]"},
        {"67 FF 15 00 20 40 00", 7, "call word ptr [00402000]", I | A},
        {"67 FF 20", 3, "jmp word ptr [eax]", I},
    });
}

TEST(Decoder16Fpu, MemoryFormsFollowTheAddressSize) {
    // A bare address is flagged only when it is 32 bits wide: 67 DD 05 has the flag, DF 3E has
    // not. D9 with reg field 1 has no memory instruction and prints the placeholder name, but
    // still takes its operand.
    ExpectCases16({
        {"D8 07", 2, "fadd dword ptr [bx]"},
        {"DD 46 F8", 3, "fld qword ptr [bp-08]"},
        {"DF 3E 00 05", 4, "fistp qword ptr [0500]"},
        {"D9 7E FE", 3, "fnstcw word ptr [bp-02]"},
        {"DD 3F", 2, "fnstsw word ptr [bx]"},
        {"D9 08", 2, "ESCXXX [bx+si]"},
        {"67 D8 00", 3, "fadd dword ptr [eax]"},
        {"67 DD 05 00 30 40 00", 7, "fld qword ptr [00403000]", A},
        {"26 D9 06 00 05", 5, "fld dword ptr es:[0500]"},
        {"D8 C1", 2, "fadd st, st(1)"},
        {"DA E9", 2, "fucompp"},
    });
}

TEST(Decoder16TwoByte, SystemGroupAndLarLsl) {
    // The reg field chooses the name: in 0F 00 16 it is 2, which is lldt. Fields 6 and 7 of 0F 00,
    // here F0 and 38, have no instruction and leave a data line of one byte. These operands print
    // without a size word.
    ExpectCases16({
        {"0F 00 00", 3, "sldt [bx+si]"},
        {"0F 00 C0", 3, "sldt ax"},
        {"0F 00 C8", 3, "str ax"},
        {"0F 00 16 00 05", 5, "lldt [0500]"},
        {"0F 00 5E 02", 4, "ltr [bp+02]"},
        {"0F 00 A7 00 01", 5, "verr [bx+0100]"},
        {"0F 00 EB", 3, "verw bx"},
        {"0F 00 F0", 1, "db 0f"},
        {"0F 00 38", 1, "db 0f"},
        {"0F 01 08", 3, "sidt [bx+si]"},
        {"0F 01 1C", 3, "lidt [si]"},
        {"0F 01 E0", 3, "smsw ax"},
        {"0F 01 2F", 3, "invlpg [bx]"},
        {"0F 01 F6", 3, "lmsw si"},
        {"0F 01 3D", 3, "invlpg [di]"},
        {"2E 0F 01 16 00 05", 6, "lgdt cs:[0500]"},
        {"0F 03 C1", 3, "lsl ax, cx"},
        {"0F 02 86 00 01", 5, "lar ax, [bp+0100]"},
        // 32-bit addressing takes the operand's bytes as the processor does.
        {"67 0F 01 15 00 30 00 00", 8, "lgdt [00003000]"},
        {"67 0F 00 50 04", 5, "lldt [eax+04]"},
        {"67 0F 02 04 24", 5, "lar ax, [esp]"},
    });
}

TEST(Decoder16TwoByte, ConditionalJumpsAndSets) {
    // The names of the long jumps. The set instructions take theirs from the same table, so
    // changing a name here changes what is expected of both.
    const char* jumps[] = {"jo", "jno", "jb", "jnb", "je", "jne", "jbe", "ja",
                           "js", "jns", "jp", "jnp", "jl", "jnl", "jle", "jg"};
    char bytes[32];
    for (int c = 0; c < 16; ++c) {
        // Four bytes at 0100 end at 0104, and 10h more is 0114.
        std::snprintf(bytes, sizeof bytes, "0F %02X 10 00", 0x80 + c);
        Line line = DecodeFirst16(bytes);
        EXPECT_EQ(line.Text, std::string(jumps[c]) + " 0114");
        EXPECT_EQ(line.Length, 4u);
        std::snprintf(bytes, sizeof bytes, "0F %02X C1", 0x90 + c);
        line = DecodeFirst16(bytes);
        // Skips the leading j, so "jnb" gives "setnb".
        EXPECT_EQ(line.Text, "set" + std::string(jumps[c] + 1) + " cl");
        EXPECT_EQ(line.Length, 3u);
        std::snprintf(bytes, sizeof bytes, "0F %02X 46 FF", 0x90 + c);
        line = DecodeFirst16(bytes);
        EXPECT_EQ(line.Text, "set" + std::string(jumps[c] + 1) + " [bp-01]");
        EXPECT_EQ(line.Length, 4u);
    }
    // 0F 84 F0 FF goes back 10h from 0104 to 00F4. With 66h the instruction has seven bytes, and
    // 0107 + 10 gives the eight digits 00000117.
    ExpectCases16({
        {"0F 84 F0 FF", 4, "je 00F4"},
        {"66 0F 84 10 00 00 00", 7, "je 00000117"},
        {"0F 9F 06 00 05", 5, "setg [0500]"},
        {"67 0F 94 00", 4, "sete [eax]"},
        {"26 0F 94 07", 4, "sete es:[bx]"},
    });
}

TEST(Decoder16TwoByte, OperandRows) {
    // The shift count comes after the displacement: in 0F A4 06 00 05 04 the address is 0500 and
    // the count 04. Memory operands have no size word in these rows, except that movsx prints one
    // before its destination, where movzx has it before the source.
    ExpectCases16({
        {"0F A3 C8", 3, "bt ax, cx"},
        {"0F A4 C8 04", 4, "shld ax, cx, 04"},
        {"0F A4 06 00 05 04", 6, "shld [0500], ax, 04"},
        {"0F A5 46 02", 4, "shld [bp+02], ax, cl"},
        {"0F AB C8", 3, "bts ax, cx"},
        {"0F AC 46 02 1F", 5, "shrd [bp+02], ax, 1F"},
        {"66 0F AC C8 04", 5, "shrd eax, ecx, 04"},
        {"0F AD 00", 3, "shrd [bx+si], ax, cl"},
        {"0F AF C1", 3, "imul ax, cx"},
        {"66 0F AF C1", 4, "imul eax, ecx"},
        {"0F B0 0F", 3, "cmpxchg [bx], cl"},
        {"0F B1 0F", 3, "cmpxchg [bx], cx"},
        {"0F B2 07", 3, "lss ax, [bx]"},
        {"0F B3 C8", 3, "btr ax, cx"},
        {"0F B4 07", 3, "lfs ax, [bx]"},
        {"0F B5 07", 3, "lgs ax, [bx]"},
        {"0F BB C8", 3, "btc ax, cx"},
        {"0F BC C1", 3, "bsf ax, cx"},
        {"0F BD C1", 3, "bsr ax, cx"},
        {"0F BE 07", 3, "movsx byte ptr ax, [bx]"},
        {"0F BF 46 FC", 4, "movsx word ptr ax, [bp-04]"},
        {"0F C0 0F", 3, "xadd [bx], cl"},
        {"0F C1 0F", 3, "xadd [bx], cx"},
        {"66 0F C1 0F", 4, "xadd [bx], ecx"},
    });
}

// The source of movzx names its own width, in every addressing form.
TEST(Decoder16TwoByte, MovzxSources) {
    // The opcode fixes the width of the source, and 66h changes only the destination. In 0F B6 CC
    // the source number 4 therefore means the byte register ah and not sp.
    ExpectCases16({
        {"0F B6 00", 3, "movzx ax, byte ptr [bx+si]", ZB},
        {"0F B6 46 04", 4, "movzx ax, byte ptr [bp+04]", ZB},
        {"0F B6 06 00 05", 5, "movzx ax, byte ptr [0500]", ZB},
        {"0F B6 CC", 3, "movzx cx, ah", ZB},
        {"66 0F B6 C0", 4, "movzx eax, al", ZB},
        {"0F B7 07", 3, "movzx ax, word ptr [bx]", ZW},
        {"66 0F B7 C1", 4, "movzx eax, cx", ZW},
        {"67 0F B6 45 FC", 5, "movzx ax, byte ptr [ebp-04]", ZB},
        {"66 67 0F B7 04 24", 6, "movzx eax, word ptr [esp]", ZW},
        {"64 0F B6 07", 4, "movzx ax, byte ptr fs:[bx]", ZB},
    });
    // The source widths last one instruction: the next word pair has the operand width again.
    const std::vector<Line> lines = DecodeLines16("0F B6 C0 8B C1");
    // Both instructions must have been decoded before the second is looked at.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Text, "mov ax, cx");
    // The flag of the movzx must not carry over either.
    EXPECT_EQ(lines[1].Flags, 0u);
}

TEST(Decoder16TwoByte, FixedAndRegisterRows) {
    // The moves with control, debug and test registers use 32-bit general registers without any
    // prefix. They also ignore the mode bits of the ModR/M byte: 0F 20 00 reads the same as 0F 20
    // C0 and takes no memory operand.
    ExpectCases16({
        {"0F 05", 2, "loadall"},
        {"0F 06", 2, "clts"},
        {"0F 08", 2, "invd"},
        {"0F 09", 2, "wbinv"},
        {"0F 30", 2, "wrmsr"},
        {"0F 31", 2, "rdtsc"},
        {"0F 32", 2, "rdmsr"},
        {"0F A0", 2, "push fs"},
        {"0F A1", 2, "pop fs"},
        {"0F A2", 2, "undocumented"},
        {"0F A8", 2, "push gs"},
        {"0F A9", 2, "pop gs"},
        {"0F AA", 2, "rsm"},
        {"0F 20 D8", 3, "mov eax, cr3"},
        {"0F 21 F8", 3, "mov eax, dr7"},
        {"0F 22 D8", 3, "mov cr3, eax"},
        {"0F 23 FB", 3, "mov dr7, ebx"},
        {"0F 24 F6", 3, "mov esi, tr6"},
        {"0F 26 F6", 3, "mov tr6, esi"},
        {"0F 20 00", 3, "mov eax, cr0"},
    });
    const char* regs[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
    char bytes[16];
    // The register number is in the second opcode byte, and its name follows the 16-bit operand
    // size.
    for (int r = 0; r < 8; ++r) {
        std::snprintf(bytes, sizeof bytes, "0F %02X", 0xC8 + r);
        const Line line = DecodeFirst16(bytes);
        EXPECT_EQ(line.Text, std::string("bswap ") + regs[r]);
        EXPECT_EQ(line.Length, 2u);
    }
}

TEST(Decoder16TwoByte, UndefinedSecondBytesLeaveItToTheNextLine) {
    // Only 0F becomes data. The second byte must start a line of its own, so at least two lines
    // come out.
    for (const char* bytes : {"0F 04", "0F 0A", "0F 0C", "0F 25", "0F 27", "0F 36", "0F 39", "0F A6"}) {
        const std::vector<Line> lines = DecodeLines16(bytes);
        ASSERT_GE(lines.size(), 2u) << bytes;
        EXPECT_EQ(lines[0].Text, "db 0f") << bytes;
        EXPECT_EQ(lines[0].Length, 1u) << bytes;
    }
    const std::vector<Line> lines = DecodeLines16("0F 04 10");
    // The 04 that was refused after 0F is read again as an opcode and takes 10 as its constant.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Text, "add al, 10");
}

// The texts of the 32-bit set are untouched by the 16-bit one.
TEST(Decoder16Set, The32BitSetKeepsItsOwnTexts) {
    // The same bytes through the other set. D6 is data here and setalc in 16-bit code, 0F A2 is
    // cpuid here and has a different text there, and B8 takes four bytes of constant instead of
    // two.
    ExpectCases({
        {"D6", 1, "db d6"},
        {"0F B6 C0", 3, "movzx byte ptr eax, eax"},
        {"0F 94 00", 3, "sete byte ptr [eax]"},
        {"0F 09", 2, "wbinvd"},
        {"0F A2", 2, "cpuid"},
        {"0F C9", 2, "bswap ecx"},
        {"E5 60", 2, "in eax, 60"},
        {"ED", 1, "in eax, dx"},
        {"B8 34 12 00 00", 5, "mov eax, 00001234"},
        {"EB FE", 2, "jmp 00401000"},
    });
}

} // namespace
} // namespace zorbix::test
