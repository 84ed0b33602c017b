// The 64-bit set: one case per row and operand form, at TestImageBase64 + TestBase64
// (0000000140001000), so that every printed address needs its 64 bits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "decoder/decode_support.h"

namespace zorbix::test {
namespace {

// Reduces lines to their printed text, for tests that check how a byte string splits into lines;
// addresses, lengths and flags are dropped.
std::vector<std::string> Texts(const std::vector<Line>& lines) {
    std::vector<std::string> texts;
    for (const Line& line : lines)
        texts.push_back(line.Text);
    return texts;
}

// A REX byte counts only right in front of the opcode; before any other prefix, another REX
// byte among them, it is a line of its own. REX.W beats 66h; 67h gives 32-bit addresses.
TEST(Decoder64Prefixes, RexStandsRightBeforeTheOpcode) {
    ExpectCases64({
        {"48 89 C0", 3, "mov rax, rax"},
        {"66 48 89 C0", 4, "mov rax, rax"},
        {"66 89 C0", 3, "mov ax, ax"},
        {"40 89 C0", 3, "mov eax, eax"},
        {"48 66 89 C0", 1, "db 48"},
        {"48 48 89 C0", 1, "db 48"},
        {"41 F0 FF 00", 1, "db 41"},
        {"4F F3 A5", 1, "db 4f"},
        {"67 48 8B 00", 4, "mov rax, [eax]"},
        {"67 45 8B 04 24", 5, "mov r8d, [r12d]"},
        {"64 48 8B 00", 4, "mov rax, fs:[rax]"},
        {"65 48 8B 04 25 30 00 00 00", 9, "mov rax, gs:[00000030]"},
    });
    EXPECT_EQ(Texts(DecodeLines64("48 66 89 C0")), (std::vector<std::string>{"db 48", "mov ax, ax"}));
    const std::vector<Line> lines = DecodeLines64("66 48 89 C0 C3");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Address, TestBase64 + 4); // the line started at the 66h byte
}

// A run of 66h, the padding compilers lay between functions, or of 67h, which assemblers lay in
// front of an instruction to align the next, stands on the line of the instruction behind it; a
// run past the longest instruction is data.
TEST(Decoder64Prefixes, ARunOfOperandSizePrefixesStaysOnItsLine) {
    struct Case {
        const char* Bytes;
        std::vector<std::pair<std::uint32_t, std::string>> Lines; // length and text of each line
    };
    const std::vector<Case> cases = {
        {"66 66 90", {{3, "nop"}}},
        {"66 66 2E 0F 1F 84 00 00 00 00 00", {{11, "nop word ptr [rax + rax + 00000000]"}}},
        {"66 66 66 0F 1F 44 00 00", {{8, "nop word ptr [rax + rax + 00]"}}},
        {"66 66 8B C0", {{4, "mov ax, ax"}}},
        {"66 66 48 8B C0", {{5, "mov rax, rax"}}},
        {"66 66 E8 00 00 00 00", {{7, "call 0000000140001007"}}},
        {"67 67 8B 00", {{4, "mov eax, [eax]"}}},
        {"67 67 67 48 FF C1", {{6, "inc rcx"}}},
        {"67 67 C4 42 BB F6 F0", {{7, "mulx r14, r8, r8"}}},
        {"67 67 67 67 67 67 67 67 67 67 67 67 67 67 67 90", {{15, "db 67"}, {1, "nop"}}},
        {"66 66 66 66 66 66 66 66 66 66 66 66 66 66 66 90", {{15, "db 66"}, {1, "nop"}}},
    };
    for (const Case& c : cases) {
        const std::vector<Line> lines = DecodeLines64(c.Bytes);
        ASSERT_EQ(lines.size(), c.Lines.size()) << c.Bytes;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].Length, c.Lines[i].first) << c.Bytes << " line " << i;
            EXPECT_EQ(lines[i].Text, c.Lines[i].second) << c.Bytes << " line " << i;
        }
    }
    // Relative targets count from the opcode byte, the line begins at the first 66h.
    const std::vector<Line> lines = DecodeLines64("90 66 66 66 E8 00 00 00 00");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Address, TestBase64 + 1);
    EXPECT_EQ(lines[1].Text, "call 0000000140001009");
}

// sha256rnds2 names its implicit third operand, xmm0, as the instruction set writes it.
TEST(Decoder64ModernRows, Sha256rnds2NamesItsImplicitXmm0) {
    ExpectCases64({
        {"44 0F 38 CB C1", 5, "sha256rnds2 xmm8, xmm1, xmm0"},
        {"41 0F 38 CB 0C 24", 6, "sha256rnds2 xmm1, [r12], xmm0"},
    });
}

// lock and the repeat prefixes stand on the line of the instruction behind them, as objdump
// starts it (66 F3 AB is rep stosw, the 66 reaching past the repeat prefix); in front of another
// prefix or of bytes that form no instruction they keep a line of their own. 66, F2 and F3 in
// front of [REX] 0F select the instruction and stand on its line.
TEST(Decoder64Prefixes, LockRepeatAndMandatoryPrefixes) {
    EXPECT_EQ(Texts(DecodeLines64("F0 48 0F B1 0A")), (std::vector<std::string>{"lock cmpxchg [rdx], rcx"}));
    EXPECT_EQ(Texts(DecodeLines64("F3 48 A5")), (std::vector<std::string>{"repz movsq"}));
    EXPECT_EQ(Texts(DecodeLines64("66 F3 AB")), (std::vector<std::string>{"repz stosw"}));
    EXPECT_EQ(Texts(DecodeLines64("F2 AE")), (std::vector<std::string>{"repnz scasb"}));
    EXPECT_EQ(Texts(DecodeLines64("F3 C3")), (std::vector<std::string>{"repz ret"}));
    EXPECT_EQ(Texts(DecodeLines64("F0 3F")), (std::vector<std::string>{"lock", "db 3f"}));
    EXPECT_EQ(Texts(DecodeLines64("F3 48 F0 01 C8")), (std::vector<std::string>{"repz", "db 48", "lock add eax, ecx"}));
    ExpectCases64({
        {"F0 FF 05 F9 FF FF FF", 7, "lock inc dword ptr [0000000140001000]", P},
        {"F2 E8 00 00 00 00", 6, "repnz call 0000000140001006", R},
        {"F3 48 0F B8 C1", 5, "popcnt rax, rcx"},
        {"F3 66 0F B8 C1", 5, "popcnt ax, cx"},
        {"F3 66 48 0F B8 C1", 6, "popcnt rax, rcx"},
        {"F3 4C 0F BC C1", 5, "tzcnt r8, rcx"},
        {"F2 48 0F 2A C0", 5, "cvtsi2sd xmm0, rax"},
        {"F3 0F 10 05 08 00 00 00", 8, "movss xmm0, dword ptr [0000000140001010]", P},
        {"66 48 0F 6E C0", 5, "movq xmm0, rax"},
        {"66 45 0F EF C0", 5, "pxor xmm8, xmm8"},
        {"F3 90", 2, "pause"},
    });
}

// Sixteen registers at every width: REX.R the reg field, REX.B the r/m field; the byte
// registers 4 to 7 are ah to bh without a REX byte and spl to dil with any.
TEST(Decoder64Operands, RegistersAtEveryWidth) {
    const char* q[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                       "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};
    const char* d[] = {"eax", "ecx", "edx",  "ebx",  "esp",  "ebp",  "esi",  "edi",
                       "r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d"};
    const char* w[] = {"ax",  "cx",  "dx",   "bx",   "sp",   "bp",   "si",   "di",
                       "r8w", "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w"};
    const char* b[] = {"al",  "cl",  "dl",   "bl",   "spl",  "bpl",  "sil",  "dil",
                       "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b"};
    const char* legacy[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
    char bytes[32];
    for (int rm = 0; rm < 16; ++rm) {
        for (int reg = 0; reg < 16; ++reg) {
            const int modrm = 0xC0 | (reg & 7) << 3 | (rm & 7);
            const int rex = 0x40 | (reg >> 3) << 2 | (rm >> 3);
            std::snprintf(bytes, sizeof bytes, "%02X 89 %02X", rex | 8, modrm);
            EXPECT_EQ(DecodeFirst64(bytes).Text, std::string("mov ") + q[rm] + ", " + q[reg]);
            std::snprintf(bytes, sizeof bytes, "%02X 89 %02X", rex, modrm);
            EXPECT_EQ(DecodeFirst64(bytes).Text, std::string("mov ") + d[rm] + ", " + d[reg]);
            std::snprintf(bytes, sizeof bytes, "66 %02X 89 %02X", rex, modrm);
            EXPECT_EQ(DecodeFirst64(bytes).Text, std::string("mov ") + w[rm] + ", " + w[reg]);
            std::snprintf(bytes, sizeof bytes, "%02X 88 %02X", rex, modrm);
            EXPECT_EQ(DecodeFirst64(bytes).Text, std::string("mov ") + b[rm] + ", " + b[reg]);
            if (rm < 8 && reg < 8) {
                std::snprintf(bytes, sizeof bytes, "88 %02X", modrm);
                EXPECT_EQ(DecodeFirst64(bytes).Text, std::string("mov ") + legacy[rm] + ", " + legacy[reg]);
            }
        }
    }
}

// r/m 100 and 101 are told by their low three bits: r12 as base needs a SIB byte, r13 as base a
// displacement, and mod 00 r/m 101 is relative to the next instruction whatever REX.B says.
// REX.X reaches r12 as index; SIB base 101 with mod 00 has no base, with REX.B too.
TEST(Decoder64Operands, MemoryForms) {
    // In 43 8B 04 E4 the SIB byte E4 is scale 8, index 100 and base 100; REX.X and REX.B raise
    // both to 12. Index 100 without REX.X means no index, as in 8B 04 24. The spacing is part of
    // the text: a displacement after a SIB byte has blanks around its sign, [r12 - 08], otherwise
    // none, [rbp-08].
    ExpectCases64({
        {"8B 00", 2, "mov eax, [rax]"},
        {"41 8B 00", 3, "mov eax, [r8]"},
        {"8B 04 24", 3, "mov eax, [rsp]"},
        {"41 8B 04 24", 4, "mov eax, [r12]"},
        {"41 8B 45 00", 4, "mov eax, [r13+00]"},
        {"41 8B 44 24 F8", 5, "mov eax, [r12 - 08]"},
        {"4D 8B 24 24", 4, "mov r12, [r12]"},
        {"49 8B 85 00 01 00 00", 7, "mov rax, [r13+00000100]"},
        {"8B 04 88", 3, "mov eax, [rax + 4*rcx]"},
        {"43 8B 04 E4", 4, "mov eax, [r12 + 8*r12]"},
        {"42 8B 04 63", 4, "mov eax, [rbx + 2*r12]"},
        {"8B 04 25 10 00 00 00", 7, "mov eax, [00000010]"},
        {"41 8B 04 25 10 00 00 00", 8, "mov eax, [00000010]"},
        {"4A 8B 04 E5 10 00 00 00", 8, "mov rax, [8*r12 + 00000010]"},
        {"43 8B 44 25 08", 5, "mov eax, [r13 + r12 + 08]"},
        {"48 8B 84 24 00 01 00 00", 8, "mov rax, [rsp + 00000100]"},
        {"8B 45 F8", 3, "mov eax, [rbp-08]"},
        {"67 8B 04 88", 4, "mov eax, [eax + 4*ecx]"},
        {"67 46 8B 44 25 08", 6, "mov r8d, [ebp + r12d + 08]"},
    });
}

// [rip+disp32]: the address of the next instruction (after any immediate) plus the
// displacement, printed as a bare 16-digit address and kept for the walk relative to the
// image base; under 67h kept to 32 bits.
TEST(Decoder64Operands, RipRelativeTargets) {
    ExpectCases64({
        {"8B 05 10 00 00 00", 6, "mov eax, [0000000140001016]", P},
        {"48 8D 0D F9 FF FF FF", 7, "lea rcx, [0000000140001000]", P},
        {"41 8B 05 10 00 00 00", 7, "mov eax, [0000000140001017]", P},
        {"80 3D 10 00 00 00 7F", 7, "cmp byte ptr [0000000140001017], 7F", P},
        {"48 81 3D 10 00 00 00 78 56 34 12", 11, "cmp qword ptr [000000014000101B], 0000000012345678", P},
        {"48 69 05 10 00 00 00 78 56 34 12", 11, "imul rax, [000000014000101B], 0000000012345678", P},
        {"6B 05 10 00 00 00 FF", 7, "imul eax, [0000000140001017], FFFFFFFF", P},
        {"66 C7 05 10 00 00 00 34 12", 9, "mov word ptr [0000000140001019], 1234", P},
        {"C1 25 10 00 00 00 03", 7, "shl dword ptr [0000000140001017], 03", P},
        {"48 0F A4 05 10 00 00 00 03", 9, "shld [0000000140001019], rax, 03", P},
        {"0F 90 05 10 00 00 00", 7, "seto byte ptr [0000000140001017]", P},
        {"DD 05 00 10 00 00", 6, "fld qword ptr [0000000140002006]", P},
        {"F2 0F 10 05 08 00 00 00", 8, "movsd xmm0, qword ptr [0000000140001010]", P},
        {"67 8B 05 10 00 00 00", 7, "mov eax, [0000000040001017]", P},
    });
    TestCode s;
    s.Kind = CodeKind::Code64;
    DecodeLines(s, "48 8D 05 F9 EF FF FF", TestBase64, DecodeSet64);
    EXPECT_EQ(s.Decoder.RipTarget, 0u); // the image base itself
    DecodeLines(s, "48 8D 05 F8 EF FF FF", TestBase64, DecodeSet64);
    EXPECT_EQ(s.Decoder.RipTarget, ~std::uint64_t{0}); // below the base: no wrap onto the image
    DecodeLines(s, "C5 FA 10 05 00 20 00 00", TestBase64, DecodeSet64);
    EXPECT_EQ(s.Decoder.RipTarget, TestBase64 + 8 + 0x2000u);
}

// The rows of the one-byte map that 64-bit code reads otherwise.
TEST(Decoder64OneByte, RowsWithTheirOwnForms) {
    // Under REX.W a 32-bit immediate is sign-extended and printed with 16 digits. 49 BF has a full
    // eight-byte immediate and 48 A1 an eight-byte address, which 67h shortens to four. 41 90 is
    // no nop, because REX.B makes its register r8d. In and out have no 64-bit form: in 66 48 E5
    // the REX.W cancels 66h, which leaves eax.
    ExpectCases64({
        {"48 05 00 00 00 80", 6, "add rax, FFFFFFFF80000000"},
        {"05 00 00 00 80", 5, "add eax, 80000000"},
        {"66 05 34 12", 4, "add ax, 1234"},
        {"48 A9 FF 00 00 00", 6, "test rax, 00000000000000FF"},
        {"41 50", 2, "push r8"},
        {"55", 1, "push rbp"},
        {"66 50", 2, "push ax"},
        {"48 50", 2, "push rax"},
        {"41 5F", 2, "pop r15"},
        {"48 63 C1", 3, "movsxd rax, ecx"},
        {"4C 63 04 24", 4, "movsxd r8, dword ptr [rsp]"},
        {"63 C1", 2, "movsxd eax, ecx"},
        {"68 00 10 00 00", 5, "push 0000000000001000"},
        {"68 00 00 00 80", 5, "push FFFFFFFF80000000"},
        {"66 68 34 12", 4, "push 1234"},
        {"6A FF", 2, "push FFFFFFFFFFFFFFFF"},
        {"66 6A FF", 3, "push FFFF"},
        {"4D 69 C0 00 01 00 00", 7, "imul r8, r8, 0000000000000100"},
        {"48 6B C0 F8", 4, "imul rax, rax, FFFFFFFFFFFFFFF8"},
        {"48 8D 04 24", 4, "lea rax, [rsp]"},
        {"4C 87 C0", 3, "xchg rax, r8"},
        {"48 8C D8", 3, "mov ax, ds"},
        {"41 8E D8", 3, "mov ds, r8w"},
        {"90", 1, "nop"},
        {"48 90", 2, "nop"},
        {"41 90", 2, "xchg eax,r8d"},
        {"49 91", 2, "xchg rax,r9"},
        {"66 93", 2, "xchg ax,bx"},
        {"48 98", 2, "cdqe"},
        {"98", 1, "cwde"},
        {"66 98", 2, "cbw"},
        {"48 99", 2, "cqo"},
        {"99", 1, "cdq"},
        {"9C", 1, "pushfq"},
        {"66 9D", 2, "popf"},
        {"A0 88 77 66 55 44 33 22 11", 9, "mov al, [1122334455667788]"},
        {"48 A1 88 77 66 55 44 33 22 11", 10, "mov rax, [1122334455667788]"},
        {"66 A3 88 77 66 55 44 33 22 11", 10, "mov [1122334455667788], ax"},
        {"67 A1 44 33 22 11", 6, "mov eax, [11223344]"},
        {"65 A2 88 77 66 55 44 33 22 11", 10, "mov gs:[1122334455667788], al"},
        {"48 A5", 2, "movsq"},
        {"48 A7", 2, "cmpsq"},
        {"48 AB", 2, "stosq"},
        {"48 AD", 2, "lodsq"},
        {"48 AF", 2, "scasq"},
        {"66 48 A5", 3, "movsq"},
        {"66 A5", 2, "movsw"},
        {"48 6D", 2, "inswd"},
        {"66 6F", 2, "outsw"},
        {"41 B4 12", 3, "mov r12b, 12"},
        {"40 B4 12", 3, "mov spl, 12"},
        {"B4 12", 2, "mov ah, 12"},
        {"49 BF 88 77 66 55 44 33 22 11", 10, "mov r15, 1122334455667788"},
        {"41 B8 44 33 22 11", 6, "mov r8d, 11223344"},
        {"66 B8 34 12", 4, "mov ax, 1234"},
        {"C2 10 00", 3, "ret 0010"},
        {"C3", 1, "ret"},
        {"48 CA 10 00", 4, "retfq 0010"},
        {"48 CB", 2, "retfq"},
        {"CB", 1, "retf"},
        {"CF", 1, "iret"},
        {"48 CF", 2, "iretq"},
        {"C8 20 00 00", 4, "enter 0020, 00"},
        {"C9", 1, "leave"},
        {"CC", 1, "int 03"},
        {"CD 29", 2, "int 29"},
        {"E5 60", 2, "in eax, 60"},
        {"66 48 E5 60", 4, "in eax, 60"},
        {"66 E7 60", 3, "out 60, ax"},
        {"ED", 1, "in eax, dx"},
        {"66 48 EF", 3, "out dx, eax"},
        {"F4", 1, "hlt"},
    });
}

TEST(Decoder64OneByte, BranchTargetsAre64BitAddresses) {
    // E8 and E9 carry R; the short and the conditional forms expect no flag. 66h does not shorten
    // the displacement, so 66 E8 is six bytes long. Displacements are signed: 74 80 goes from 1002
    // back by 80 to F82. 67h changes the counter to ecx, not the width of the target.
    ExpectCases64({
        {"E8 00 00 00 00", 5, "call 0000000140001005", R},
        {"E9 FB EF FF FF", 5, "jmp 0000000140000000", R},
        {"66 E8 00 00 00 00", 6, "call 0000000140001006", R},
        {"EB FE", 2, "jmp 0000000140001000"},
        {"74 80", 2, "je 0000000140000F82"},
        {"48 7F 10", 3, "jg 0000000140001013"},
        {"E2 FE", 2, "loop 0000000140001000"},
        {"E3 10", 2, "jrcxz 0000000140001012"},
        {"67 E3 10", 3, "jecxz 0000000140001013"},
        {"0F 84 10 00 00 00", 6, "je 0000000140001016"},
        {"66 0F 85 10 00 00 00", 7, "jne 0000000140001017"},
    });
}

// Opcodes 64-bit code does not have are a line "db xx" of one byte; C4, C5 and 62 are always
// VEX and EVEX, or db lines where no instruction follows.
TEST(Decoder64OneByte, OpcodesOutside64BitCodeAreData) {
    // The last three entries are data here because the C0 00 00 put after them selects no
    // instruction; the table further down gives them one.
    const char* invalid[] = {"06", "07", "0E", "16", "17", "1E", "1F", "27", "2F", "37", "3F", "60",
                             "61", "82", "9A", "CE", "D4", "D5", "D6", "EA", "C4", "C5", "62"};
    for (const char* opcode : invalid) {
        // Seven bytes follow the opcode, so it is refused for itself and not because the buffer
        // ends.
        const std::string bytes = std::string(opcode) + " C0 00 00 00 00 00 00";
        const Line line = DecodeFirst64(bytes);
        // The expected text has small hex letters, db 0e for 0E; tolower leaves digits as they
        // are.
        EXPECT_EQ(line.Text, "db " + std::string(1, static_cast<char>(std::tolower(opcode[0]))) +
                                 static_cast<char>(std::tolower(opcode[1])))
            << opcode;
        EXPECT_EQ(line.Length, 1u) << opcode;
    }
    // A REX byte in front of an undefined opcode joins its line: 48 D6 is two bytes long, though
    // the text names D6 alone. VEX stores its register bits inverted, so the clear bits in 41 and
    // 3C give ymm9, ymm8 and ymm8. The last case reaches 14000100A + 100 = 14000110A.
    ExpectCases64({
        {"D4 0A", 1, "db d4"},
        {"48 D6", 2, "db d6"},
        {"C5 F8 77", 3, "vzeroupper"},
        {"C4 41 3C 58 C8", 5, "vaddps ymm9, ymm8, ymm8"},
        {"C4 C1 7D 6F 04 24", 6, "vmovdqa ymm0, [r12]"},
        {"62 E1 7C 48 58 C1", 6, "vaddps zmm16, zmm0, zmm1"},
        {"62 91 7C 48 58 00", 6, "vaddps zmm0, zmm0, [r8]"},
        {"62 61 FD 48 28 05 00 01 00 00", 10, "vmovapd zmm24, [000000014000110A]", P},
    });
}

// The groups with REX: the operand width names every memory operand; near calls and jumps
// through memory take 64 bits, push and pop those of the stack.
TEST(Decoder64Groups, WidthsAndImmediates) {
    ExpectCases64({
        {"48 83 C4 F8", 4, "add rsp, FFFFFFFFFFFFFFF8"},
        {"83 C4 F8", 3, "add esp, FFFFFFF8"},
        {"66 83 C4 F8", 4, "add sp, FFF8"},
        {"48 83 65 F8 00", 5, "and qword ptr [rbp-08], 0000000000000000"},
        {"83 65 F8 00", 4, "and dword ptr [rbp-08], 00000000"},
        {"49 81 F8 00 00 00 80", 7, "cmp r8, FFFFFFFF80000000"},
        {"41 80 38 7F", 4, "cmp byte ptr [r8], 7F"},
        {"40 80 C7 01", 4, "add dil, 01"},
        {"48 C7 00 01 00 00 00", 7, "mov qword ptr [rax], 0000000000000001"},
        {"C7 00 01 00 00 00", 6, "mov dword ptr [rax], 00000001"},
        {"41 C6 04 24 00", 5, "mov byte ptr [r12], 00"},
        {"48 C1 E0 04", 4, "shl rax, 04"},
        {"48 D1 F8", 3, "sar rax, 1"},
        {"49 D3 E8", 3, "shr r8, cl"},
        {"D0 E4", 2, "shl ah, 1"},
        {"48 F7 D8", 3, "neg rax"},
        {"48 F7 C1 FF 00 00 00", 7, "test rcx, 00000000000000FF"},
        {"F6 C4 01", 3, "test ah, 01"},
        {"49 F7 E0", 3, "mul r8"},
        {"40 FE C7", 3, "inc dil"},
        {"48 FF C0", 3, "inc rax"},
        {"FF 15 00 10 00 00", 6, "call qword ptr [0000000140002006]", I | P},
        {"FF 25 00 00 00 00", 6, "jmp qword ptr [0000000140001006]", I | P},
        {"41 FF D3", 3, "call r11", I},
        {"48 FF E0", 3, "jmp rax", I},
        {"66 FF D0", 3, "call rax", I},
        {"FF 74 24 08", 4, "push qword ptr [rsp + 08]"},
        {"66 FF 30", 3, "push word ptr [rax]"},
        {"41 8F 00", 3, "pop qword ptr [r8]"},
        {"8F C0", 2, "pop rax"},
        {"FF 5C 24 08", 4, "call far dword ptr [rsp + 08]"},
        {"48 FF 2C 24", 4, "jmp far qword ptr [rsp]"},
        {"48 FE 38", 2, "db fe"},
    });
}

// The reg fields the one-byte map leaves undefined but processors run as aliases, as objdump
// decodes them in 64-bit code: F6 /1 and F7 /1 are test, the shifts' /6 is shl; 8F with a reg
// field other than 0 is no pop. The bytes are from the data in real programs' code objects.
TEST(Decoder64Groups, AliasedAndRefusedRegFields) {
    ExpectCases64({
        {"F6 0C 00 5F", 4, "test byte ptr [rax + rax], 5F"},
        {"48 F7 C8 FF 00 00 00", 7, "test rax, 00000000000000FF"},
        {"66 F7 0C 00 2D F8", 6, "test word ptr [rax + rax], F82D"},
        {"C1 30 0C", 3, "shl dword ptr [rax], 0C"},
        {"48 D1 F0", 3, "shl rax, 1"},
        {"D2 F1", 2, "shl cl, cl"},
        {"8F 31", 1, "db 8f"},
        {"41 8F C8", 2, "db 8f"},
    });
}

// wait in front of the FPU's no-wait control instructions forms their waiting form, one line as
// objdump starts it; in front of anything else it is wait.
TEST(Decoder64Fpu, WaitFormsTheWaitingControlInstructions) {
    ExpectCases64({
        {"9B DF E0", 3, "fstsw ax"},
        {"9B DD 7D F8", 4, "fstsw word ptr [rbp-08]"},
        {"9B D9 7C 24 08", 5, "fstcw word ptr [rsp + 08]"},
        {"9B DB E2", 3, "fclex"},
        {"9B DB E3", 3, "finit"},
        {"9B D9 30", 3, "fstenv [rax]"},
        {"9B DD 30", 3, "fsave [rax]"},
        {"9B D9 E8", 1, "wait"},
        {"9B D9 F8", 1, "wait"},
        {"9B 90", 1, "wait"},
    });
}

// The general-purpose rows of 0F with REX; syscall and the rest go to the rows beyond the maps.
TEST(Decoder64TwoByte, RowsWithRex) {
    ExpectCases64({
        {"48 0F A3 C8", 4, "bt rax, rcx"},
        {"4C 0F AB 00", 4, "bts [rax], r8"},
        {"48 0F A5 C8", 4, "shld rax, rcx, cl"},
        {"48 0F AC C8 05", 5, "shrd rax, rcx, 05"},
        {"4C 0F AF C1", 4, "imul r8, rcx"},
        {"F0 48 0F C1 02", 5, "lock xadd [rdx], rax"},
        {"48 0F C1 02", 4, "xadd [rdx], rax"},
        {"40 0F B0 32", 4, "cmpxchg [rdx], sil"},
        {"48 0F B6 C4", 4, "movzx rax, spl"},
        {"0F B6 C4", 3, "movzx eax, ah"},
        {"44 0F B7 00", 4, "movzx r8d, word ptr [rax]"},
        {"48 0F BE 45 F8", 5, "movsx rax, byte ptr [rbp-08]"},
        {"48 0F BF C8", 4, "movsx rcx, ax"},
        {"48 0F BC C1", 4, "bsf rax, rcx"},
        {"0F 94 C0", 3, "sete al"},
        {"41 0F 9F C0", 4, "setg r8b"},
        {"40 0F 95 C6", 4, "setne sil"},
        {"0F 92 45 F8", 4, "setb byte ptr [rbp-08]"},
        {"49 0F C8", 3, "bswap r8"},
        {"0F C9", 2, "bswap ecx"},
        {"0F A0", 2, "push fs"},
        {"0F A9", 2, "pop gs"},
        {"0F 00 C0", 3, "sldt eax"},
        {"48 0F 00 C0", 4, "sldt rax"},
        {"41 0F 00 D0", 4, "lldt r8w"},
        {"0F 01 10", 3, "lgdt [rax]"},
        {"0F 01 F8", 3, "swapgs"},
        {"0F 01 F9", 3, "rdtscp"},
        {"48 0F 02 C1", 4, "lar rax, rcx"},
        {"48 0F B2 00", 4, "lss rax, [rax]"},
        {"0F 20 D8", 3, "mov rax, cr3"},
        {"44 0F 20 C0", 4, "mov rax, cr8"},
        {"41 0F 22 D8", 4, "mov cr3, r8"},
        {"0F 23 F8", 3, "mov dr7, rax"},
        {"0F 05", 2, "syscall"},
        {"0F 07", 2, "sysret"},
        {"48 0F 07", 3, "sysretq"},
        {"0F 24 C0", 1, "db 0f"},
        {"48 0F 44 C1", 4, "cmove rax, rcx"},
        {"48 0F C7 0E", 4, "cmpxchg16b xmmword ptr [rsi]"},
        {"0F 1F 44 00 00", 5, "nop dword ptr [rax + rax + 00]"},
        {"41 0F 1F 40 00", 5, "nop dword ptr [r8+00]"},
        {"0F AE 15 10 00 00 00", 7, "ldmxcsr dword ptr [0000000140001017]", P},
    });
}

TEST(Decoder64Fpu, MemoryAndRegisterForms) {
    // REX.B extends the base of a memory operand, r12 in 41 DD 04 24, but not a stack register: 41
    // D9 C9 is still st(1), one byte longer. REX.W before DF 3C 24 adds only length, since the
    // opcode sets the operand size.
    ExpectCases64({
        {"DD 00", 2, "fld qword ptr [rax]"},
        {"41 DD 04 24", 4, "fld qword ptr [r12]"},
        {"DB 6D F0", 3, "fld tbyte ptr [rbp-10]"},
        {"48 DF 3C 24", 4, "fistp qword ptr [rsp]"},
        {"D9 7C 24 FE", 4, "fnstcw word ptr [rsp - 02]"},
        {"67 D9 00", 3, "fld dword ptr [eax]"},
        {"DE C9", 2, "fmulp st(1), st"},
        {"41 D9 C9", 3, "fxch st, st(1)"},
        {"DF E0", 2, "fnstsw ax"},
    });
}

} // namespace
} // namespace zorbix::test
