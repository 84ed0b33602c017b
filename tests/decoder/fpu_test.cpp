// The FPU escapes: every cell of the memory and register tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "decoder/decode_support.h"

namespace zorbix::test {
namespace {

// Memory forms with [eax] (ModR/M reg << 3).
const char* const MemoryTexts[8][8] = {
    {"fadd dword ptr", "fmul dword ptr", "fcom dword ptr", "fcomp dword ptr", "fsub dword ptr", "fsubr dword ptr",
     "fdiv dword ptr", "fdivr dword ptr"},
    {"fld dword ptr", "ESCXXX", "fst dword ptr", "fstp dword ptr", "fldenv", "fldcw word ptr", "fnstenv",
     "fnstcw word ptr"},
    {"fiadd dword ptr", "fimul dword ptr", "ficom dword ptr", "ficomp dword ptr", "fisub dword ptr", "fisubr dword ptr",
     "fidiv dword ptr", "fidivr dword ptr"},
    {"fild dword ptr", "fisttp dword ptr", "fist dword ptr", "fistp dword ptr", "ESCXXX", "fld tbyte ptr", "ESCXXX",
     "fstp tbyte ptr"},
    {"fadd qword ptr", "fmul qword ptr", "fcom qword ptr", "fcomp qword ptr", "fsub qword ptr", "fsubr qword ptr",
     "fdiv qword ptr", "fdivr qword ptr"},
    {"fld qword ptr", "fisttp qword ptr", "fst qword ptr", "fstp qword ptr", "frstor", "ESCXXX", "fnsave",
     "fnstsw word ptr"},
    {"fiadd word ptr", "fimul word ptr", "ficom word ptr", "ficomp word ptr", "fisub word ptr", "fisubr word ptr",
     "fidiv word ptr", "fidivr word ptr"},
    {"fild word ptr", "fisttp word ptr", "fist word ptr", "fistp word ptr", "fbld tbyte ptr", "fild qword ptr",
     "fbstp tbyte ptr", "fistp qword ptr"},
};

// Register forms with r/m 3 (ModR/M C3 + reg << 3). Undefined cells name the escape's number
// and the r/m field's 8-bit register.
const char* const RegisterTexts[8][8] = {
    {"fadd st, st(3)", "fmul st, st(3)", "fcom st, st(3)", "fcomp st, st(3)", "fsub st, st(3)", "fsubr st, st(3)",
     "fdiv st, st(3)", "fdivr st, st(3)"},
    {"fld st, st(3)", "fxch st, st(3)", "esc 0A, bl", "fstp st, st(3)", "esc 0C, bl", "fldpi", "fpatan", "fsincos"},
    {"fcmovb st, st(3)", "fcmove st, st(3)", "fcmovbe st, st(3)", "fcmovu st, st(3)", "esc 14, bl", "esc 15, bl",
     "esc 16, bl", "esc 17, bl"},
    {"fcmovnb st, st(3)", "fcmovne st, st(3)", "fcmovnbe st, st(3)", "fcmovnu st, st(3)", "fninit", "fucomi st, st(3)",
     "fcomi st, st(3)", "esc 1F, bl"},
    {"fadd st(3), st", "fmul st(3), st", "fcom st(3), st", "fcomp st(3), st", "fsubr st(3), st", "fsub st(3), st",
     "fdivr st(3), st", "fdiv st(3), st"},
    {"ffree st, st(3)", "fxch st, st(3)", "fst st, st(3)", "fstp st, st(3)", "fucom st, st(3)", "fucomp st, st(3)",
     "esc 2E, bl", "esc 2F, bl"},
    {"faddp st(3), st", "fmulp st(3), st", "fcomp st(3), st", "esc 33, bl", "fsubrp st(3), st", "fsubp st(3), st",
     "fdivrp st(3), st", "fdivp st(3), st"},
    {"ffreep st, st(3)", "fxch st, st(3)", "fstp st, st(3)", "fstp st, st(3)", "esc 3C, bl", "fucomip st, st(3)",
     "fcomip st, st(3)", "esc 3F, bl"},
};

// Walks the 8 by 8 grid of escape byte and reg field twice, once with a memory operand and once
// with a register operand. Only r/m 0 and r/m 3 are seen here, so the rows where r/m picks the
// instruction need the separate test below. Text and length are compared, flags are not.
TEST(DecoderFpu, EveryCell) {
    char bytes[16];
    for (int escape = 0; escape < 8; ++escape) {
        for (int reg = 0; reg < 8; ++reg) {
            // reg << 3 leaves mod and r/m at 0, which is [eax] without a displacement. Escape 5
            // with reg 2 gives "DD 10", expected as "fst qword ptr [eax]".
            std::snprintf(bytes, sizeof bytes, "%02X %02X", 0xD8 + escape, reg << 3);
            Line line = DecodeFirst(bytes);
            // Undefined memory cells still show their operand, so "ESCXXX" gets the " [eax]"
            // suffix like the others and also takes two bytes.
            EXPECT_EQ(line.Text, std::string(MemoryTexts[escape][reg]) + " [eax]") << bytes;
            EXPECT_EQ(line.Length, 2u) << bytes;
            // C3 sets mod to 3 and r/m to 3. Escape 1 with reg 2 gives "D9 D3", an undefined cell
            // numbered 1 * 8 + 2 = 0A, hence "esc 0A, bl".
            std::snprintf(bytes, sizeof bytes, "%02X %02X", 0xD8 + escape, 0xC3 | (reg << 3));
            line = DecodeFirst(bytes);
            EXPECT_EQ(line.Text, RegisterTexts[escape][reg]) << bytes;
            EXPECT_EQ(line.Length, 2u) << bytes;
        }
    }
}

// Covers what the grid leaves out: displacements, SIB bytes, prefixes and flags. An omitted flag
// value means 0 and is compared too. A marks a plain 32-bit address, with or without a segment
// override; the scaled form [4*eax + 00403000] and the 16-bit address [0500] are expected without
// it. Prefix bytes count towards the length, so "26 DB 05 00 30 40 00" is 7 bytes.
TEST(DecoderFpu, Examples) {
    ExpectCases({
        {"DD 05 00 30 40 00", 6, "fld qword ptr [00403000]", A},
        {"DF 7D FE", 3, "fistp qword ptr [ebp-02]"},
        {"DF 35 00 30 40 00", 6, "fbstp tbyte ptr [00403000]", A},
        {"D9 7D FC", 3, "fnstcw word ptr [ebp-04]"},
        {"D9 08", 2, "ESCXXX [eax]"},
        {"DD 0D 00 30 40 00", 6, "fisttp qword ptr [00403000]", A},
        {"DB 4D FC", 3, "fisttp dword ptr [ebp-04]"},
        {"DF 08", 2, "fisttp word ptr [eax]"},
        {"DB 20", 2, "ESCXXX [eax]"},
        {"DA E9", 2, "fucompp"},
        {"DA EB", 2, "esc 15, bl"},
        {"DA C2", 2, "fcmovb st, st(2)"},
        {"DA E2", 2, "esc 14, dl"},
        {"DA F6", 2, "esc 16, dh"},
        {"D8 C1", 2, "fadd st, st(1)"},
        {"DC F9", 2, "fdiv st(1), st"},
        {"DE C9", 2, "fmulp st(1), st"},
        {"DE D9", 2, "fcompp st(1), st"},
        {"D9 C9", 2, "fxch st, st(1)"},
        {"D9 EE", 2, "fldz"},
        {"DF E0", 2, "fnstsw ax"},
        {"DB E3", 2, "fninit"},
        {"DF E9", 2, "fucomip st, st(1)"},
        {"DD E1", 2, "fucom st, st(1)"},
        {"DD D8", 2, "fstp st, st(0)"},
        {"DD 45 F8", 3, "fld qword ptr [ebp-08]"},
        {"D9 44 24 04", 4, "fld dword ptr [esp + 04]"},
        {"DB 2C 85 00 30 40 00", 7, "fld tbyte ptr [4*eax + 00403000]"},
        {"DD 98 00 01 00 00", 6, "fstp qword ptr [eax+00000100]"},
        {"D8 03", 2, "fadd dword ptr [ebx]"},
        {"26 DB 05 00 30 40 00", 7, "fild dword ptr es:[00403000]", A},
        {"67 D8 07", 3, "fadd dword ptr [bx]"},
        {"67 DB 2E 00 05", 5, "fld tbyte ptr [0500]"},
        {"67 DD 46 F8", 4, "fld qword ptr [bp-08]"},
        {"2E DD 05 00 30 40 00", 7, "fld qword ptr cs:[00403000]", A},
        {"67 DD 06 00 05", 5, "fld qword ptr [0500]"},
    });
}

// The rows whose r/m field selects the instruction, every r/m field; "" is undefined.
TEST(DecoderFpu, RowsSelectedByTheRmField) {
    // Escape holds the whole opcode byte here, not the offset from D8 that the grid test counts
    // with. Texts is indexed by the r/m field.
    struct RmRow {
        unsigned Escape, Reg;
        const char* Texts[8];
    };
    const RmRow rows[] = {
        {0xD9, 2, {"fnop", "", "", "", "", "", "", ""}},
        {0xD9, 4, {"fchs", "fabs", "", "", "ftst", "fxam", "", ""}},
        {0xD9, 5, {"fld1", "fldl2t", "fldl2e", "fldpi", "fldlg2", "fldln2", "fldz", ""}},
        {0xD9, 6, {"f2xm1", "fyl2x", "fptan", "fpatan", "fxtract", "fprem1", "fdecstp", "fincstp"}},
        {0xD9, 7, {"fprem", "fyl2xp1", "fsqrt", "fsincos", "frndint", "fscale", "fsin", "fcos"}},
        {0xDA, 5, {"", "fucompp", "", "", "", "", "", ""}},
        {0xDB, 4, {"fneni", "fndisi", "fnclex", "fninit", "fnsetpm", "", "", ""}},
        {0xDE, 3, {"", "fcompp st(1), st", "", "", "", "", "", ""}},
        {0xDF, 4, {"fnstsw ax", "", "", "", "", "", "", ""}},
    };
    // In the order of the register numbers, so that the r/m field can index it directly.
    const char* const byteRegs[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
    char bytes[16], undefined[16];
    for (const RmRow& row : rows) {
        for (unsigned rm = 0; rm < 8; ++rm) {
            // The shift binds tighter than the ors. D9 with reg 5 and r/m 6 gives C0 | 28 | 06 =
            // EE, which the table expects as "fldz".
            std::snprintf(bytes, sizeof bytes, "%02X %02X", row.Escape, 0xC0 | row.Reg << 3 | rm);
            // The low three bits of D8 to DF are the escape number, and together with reg they
            // make the number shown. D9 with reg 5 and r/m 7 gives 1 << 3 | 5 = 0D and "esc 0D,
            // bh".
            std::snprintf(undefined, sizeof undefined, "esc %02X, %s", (row.Escape & 7) << 3 | row.Reg, byteRegs[rm]);
            const Line line = DecodeFirst(bytes);
            // An empty table entry has the terminator as its first character, which selects the
            // generated text. line.Text is a std::string, so the comparison is by content and not
            // by pointer.
            EXPECT_EQ(line.Text, *row.Texts[rm] ? row.Texts[rm] : undefined) << bytes;
            // Undefined register forms take the ModR/M byte with them. The undefined reg fields of
            // the group opcodes differ: they give a line of one byte.
            EXPECT_EQ(line.Length, 2u) << bytes;
        }
    }
}

} // namespace
} // namespace zorbix::test
