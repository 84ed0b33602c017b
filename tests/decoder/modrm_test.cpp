// The ModR/M and SIB operand forms, through mov (word pair), push (word group) and friends.
#include <gtest/gtest.h>

#include "decoder/decode_support.h"
#include "decoder/modrm.h"

namespace zorbix::test {
namespace {

// Checks how the operand behind a ModR/M byte is written and how many bytes it takes. Most tests
// decode complete instructions and compare the line, going through the addressing forms first and
// then the size words, immediates and flags that depend on them. The last two tests skip the
// decoder and call the builders directly on a TestCode, whose context gives them the bytes and
// whose decoder state receives the operand texts. What they return is the count of bytes behind
// the ModR/M byte, which the lengths in the tables depend on.
TEST(DecoderModRm, Addressing32) {
    // Next to a base register a displacement is signed: FC prints as -04 and FFFFFFF0 as
    // -00000010. Without a base it is an address and stays unsigned, [FFFFFFF0]. The lowest
    // values, 80 and 80000000, have no positive counterpart of their width and must still print
    // their digits behind the minus.
    ExpectCases({
        // mod 00
        {"8B 00", 2, "mov eax, [eax]"},
        {"8B 09", 2, "mov ecx, [ecx]"},
        {"8B 12", 2, "mov edx, [edx]"},
        {"8B 1B", 2, "mov ebx, [ebx]"},
        {"8B 36", 2, "mov esi, [esi]"},
        {"8B 3F", 2, "mov edi, [edi]"},
        {"8B 05 00 20 40 00", 6, "mov eax, [00402000]"},
        {"8B 05 F0 FF FF FF", 6, "mov eax, [FFFFFFF0]"},
        // mod 01
        {"8B 41 10", 3, "mov eax, [ecx+10]"},
        {"8B 47 FC", 3, "mov eax, [edi-04]"},
        {"8B 45 FC", 3, "mov eax, [ebp-04]"},
        {"8B 45 7F", 3, "mov eax, [ebp+7F]"},
        {"8B 45 80", 3, "mov eax, [ebp-80]"},
        // mod 10
        {"8B 80 00 10 00 00", 6, "mov eax, [eax+00001000]"},
        {"8B 86 F0 FF FF FF", 6, "mov eax, [esi-00000010]"},
        {"8B 85 00 FF FF FF", 6, "mov eax, [ebp-00000100]"},
        {"8B 85 00 00 00 80", 6, "mov eax, [ebp-80000000]"},
        // mod 11
        {"8B C1", 2, "mov eax, ecx"},
        {"8B FC", 2, "mov edi, esp"},
    });
}

TEST(DecoderModRm, Sib) {
    // Index 100 means no index, so the SIB byte 20 leaves just [eax]. Scale 1 is written without a
    // factor. Base 101 stands for a disp32 under mod 00 but for ebp under mod 01 and 10: 8B 04 25
    // is a plain address, 8B 44 25 FC is [ebp - 04]. Operands with a SIB byte have blanks around
    // the sign, those without have none.
    ExpectCases({
        // mod 00, base other than 101
        {"8B 04 24", 3, "mov eax, [esp]"},
        {"8B 04 20", 3, "mov eax, [eax]"},
        {"8D 04 00", 3, "lea eax, [eax + eax]"},
        {"8B 04 48", 3, "mov eax, [eax + 2*ecx]"},
        {"8B 04 88", 3, "mov eax, [eax + 4*ecx]"},
        {"8B 04 CB", 3, "mov eax, [ebx + 8*ecx]"},
        // mod 00, base 101: a disp32 and no base
        {"8B 04 8D 00 20 40 00", 7, "mov eax, [4*ecx + 00402000]"},
        {"8B 04 8D F0 FF FF FF", 7, "mov eax, [4*ecx - 00000010]"},
        {"8B 04 25 00 20 40 00", 7, "mov eax, [00402000]"},
        // mod 01
        {"8B 44 24 04", 4, "mov eax, [esp + 04]"},
        {"8D 44 00 04", 4, "lea eax, [eax + eax + 04]"},
        {"8B 44 73 08", 4, "mov eax, [ebx + 2*esi + 08]"},
        {"8B 44 05 FC", 4, "mov eax, [ebp + eax - 04]"},
        {"8B 44 25 FC", 4, "mov eax, [ebp - 04]"},
        // mod 10
        {"8B 84 24 00 01 00 00", 7, "mov eax, [esp + 00000100]"},
        {"8B 84 8D 00 01 00 00", 7, "mov eax, [ebp + 4*ecx + 00000100]"},
        {"8B 84 24 F0 FF FF FF", 7, "mov eax, [esp - 00000010]"},
    });
}

TEST(DecoderModRm, Addressing16) {
    // r/m 110 is the exception of this table: a bare disp16 under mod 00, bp under the other
    // memory forms. The signs follow the 32-bit rule, so FFF0 alone is [FFF0] while FF00 behind si
    // is -0100. 67 changes the address and not the operand, so 67 8B C1 still names eax and ecx.
    // In the last row 24 is not part of the instruction.
    ExpectCases({
        {"67 8B 00", 3, "mov eax, [bx+si]"},
        {"67 8B 01", 3, "mov eax, [bx+di]"},
        {"67 8B 02", 3, "mov eax, [bp+si]"},
        {"67 8B 03", 3, "mov eax, [bp+di]"},
        {"67 8B 04", 3, "mov eax, [si]"},
        {"67 8B 05", 3, "mov eax, [di]"},
        {"67 8B 06 00 05", 5, "mov eax, [0500]"},
        {"67 8B 06 F0 FF", 5, "mov eax, [FFF0]"},
        {"67 8B 07", 3, "mov eax, [bx]"},
        {"67 8B 40 04", 4, "mov eax, [bx+si+04]"},
        {"67 8B 41 FC", 4, "mov eax, [bx+di-04]"},
        {"67 8B 42 10", 4, "mov eax, [bp+si+10]"},
        {"67 8B 43 10", 4, "mov eax, [bp+di+10]"},
        {"67 8B 44 10", 4, "mov eax, [si+10]"},
        {"67 8B 45 10", 4, "mov eax, [di+10]"},
        {"67 8B 46 FE", 4, "mov eax, [bp-02]"},
        {"67 8B 47 10", 4, "mov eax, [bx+10]"},
        {"67 8B 80 10 00", 5, "mov eax, [bx+si+0010]"},
        {"67 8B 84 00 FF", 5, "mov eax, [si-0100]"},
        {"67 8B 86 00 01", 5, "mov eax, [bp+0100]"},
        {"67 8B 87 FF 7F", 5, "mov eax, [bx+7FFF]"},
        {"67 8B C1", 3, "mov eax, ecx"},
        // no SIB byte in 16-bit addressing
        {"67 8B 04 24", 3, "mov eax, [si]"},
    });
}

TEST(DecoderModRm, SegmentOverrideStandsBeforeTheBracket) {
    // An override before a register form leaves no trace in the text but still counts in the
    // length, as in 65 8B C1. A size word goes in front of the segment name. The override doesn't
    // clear the A flag of a bare address.
    ExpectCases({
        {"64 8B 0D 00 00 00 00", 7, "mov ecx, fs:[00000000]"},
        {"26 8B 00", 3, "mov eax, es:[eax]"},
        {"36 8B 04 24", 4, "mov eax, ss:[esp]"},
        {"3E 8B 45 FC", 4, "mov eax, ds:[ebp-04]"},
        {"2E 67 8B 07", 4, "mov eax, cs:[bx]"},
        {"65 8B C1", 3, "mov eax, ecx"},
        {"26 FE 03", 3, "inc byte ptr es:[ebx]"},
        {"64 FF 35 00 00 00 00", 7, "push dword ptr fs:[00000000]", A},
        {"26 D9 00", 3, "fld dword ptr es:[eax]"},
    });
}

TEST(DecoderModRm, PairBuilders) {
    // The direction of the opcode decides which text comes first: 89 and 8C write to the r/m
    // operand, 8B and 8E to the register. Segment moves name ax even without 66. The reg values 6
    // and 7 name no segment register and print xx: F0 is 11 110 000, reg 6.
    ExpectCases({
        {"00 08", 2, "add [eax], cl"},
        {"02 C4", 2, "add al, ah"},
        {"66 8B C3", 3, "mov ax, bx"},
        {"66 89 45 FC", 4, "mov [ebp-04], ax"},
        {"8C D8", 2, "mov ax, ds"},
        {"8C 65 08", 3, "mov [ebp+08], fs"},
        {"8E C0", 2, "mov es, ax"},
        {"8E E8", 2, "mov gs, ax"},
        {"8D 44 24 10", 4, "lea eax, [esp + 10]"},
        {"8E D8", 2, "mov ds, ax"},
        {"8C F0", 2, "mov ax, xx"},
        {"8E F8", 2, "mov xx, ax"},
        {"67 8C 1E 00 05", 5, "mov [0500], ds"},
    });
}

TEST(DecoderModRm, GroupKeywords) {
    // In 32-bit addressing the size word stands for mod 00 and mod 10 and is dropped for mod 01.
    // As a result 66 FF 75 08 and FF 75 08 print the same text and differ in length alone.
    ExpectCases({
        {"FF 30", 2, "push dword ptr [eax]"},
        {"FF 75 08", 3, "push [ebp+08]"},
        {"FF 74 24 04", 4, "push [esp + 04]"},
        {"FF B5 00 01 00 00", 6, "push dword ptr [ebp+00000100]"},
        {"FF 34 24", 3, "push dword ptr [esp]"},
        {"66 FF 30", 3, "push word ptr [eax]"},
        {"66 FF 75 08", 4, "push [ebp+08]"},
        // 16-bit addressing: every memory form has the keyword
        {"67 FF 76 FE", 4, "push dword ptr [bp-02]"},
        {"66 67 FF 76 FE", 5, "push word ptr [bp-02]"},
        {"67 FF 36 00 05", 5, "push dword ptr [0500]"},
        {"66 67 FF 80 10 00", 6, "inc word ptr [bx+si+0010]"},
        {"FE 00", 2, "inc byte ptr [eax]"},
        {"FE 40 01", 3, "inc [eax+01]"},
        {"67 FE 40 01", 4, "inc byte ptr [bx+si+01]"},
        {"FF C6", 2, "inc esi"},
        {"66 FF C6", 3, "inc si"},
        {"FE C6", 2, "inc dh"},
    });
}

TEST(DecoderModRm, GroupImmediates) {
    // The immediate starts after the displacement, so 81 05 takes 2 + 4 + 4 = 10 bytes. 66
    // shortens a full immediate to two bytes. The single byte of 83 is widened to the operand
    // size, 05 to 0005 and FF to FFFFFFFF, but a shift count stays at two digits.
    ExpectCases({
        {"66 81 C0 34 12", 5, "add ax, 1234"},
        {"66 83 00 05", 4, "add word ptr [eax], 0005"},
        {"83 C0 FF", 3, "add eax, FFFFFFFF"},
        {"83 C0 7F", 3, "add eax, 0000007F"},
        {"81 05 00 30 40 00 05 00 00 00", 10, "add dword ptr [00403000], 00000005"},
        {"81 44 24 04 05 00 00 00", 8, "add [esp + 04], 00000005"},
        {"C1 25 00 30 40 00 04", 7, "shl dword ptr [00403000], 04"},
        {"80 84 24 00 01 00 00 7F", 8, "add byte ptr [esp + 00000100], 7F"},
        {"67 C7 06 00 05 34 12 00 00", 9, "mov dword ptr [0500], 00001234"},
    });
}

// Only the one-operand word groups and the FPU raise AbsoluteMemOperand, and only for a bare
// 32-bit address.
TEST(DecoderModRm, AbsoluteMemOperand) {
    // Equal text doesn't mean equal flags: FF 35 and FF 34 25 both push [00403000], yet the one
    // that gets there through a SIB byte has no flag. D1 and D3 raise it, while C1 with its
    // immediate and the byte form D0 don't.
    ExpectCases({
        {"8F 05 00 30 40 00", 6, "pop dword ptr [00403000]", A},
        {"D1 25 00 30 40 00", 6, "shl dword ptr [00403000], 1", A},
        {"D3 25 00 30 40 00", 6, "shl dword ptr [00403000], cl", A},
        {"F7 15 00 30 40 00", 6, "not dword ptr [00403000]", A},
        {"FF 05 00 30 40 00", 6, "inc dword ptr [00403000]", A},
        {"DD 05 00 30 40 00", 6, "fld qword ptr [00403000]", A},
        {"F7 05 00 30 40 00 01 00 00 00", 10, "test dword ptr [00403000], 00000001"},
        {"C1 25 00 30 40 00 04", 7, "shl dword ptr [00403000], 04"},
        {"D0 25 00 30 40 00", 6, "shl byte ptr [00403000], 1"},
        {"8B 05 00 30 40 00", 6, "mov eax, [00403000]"},
        {"FF 35 00 30 40 00", 6, "push dword ptr [00403000]", A},
        {"FF 34 25 00 30 40 00", 7, "push dword ptr [00403000]"},
        {"67 FF 36 00 05", 5, "push dword ptr [0500]"},
    });
}

// The word pair builder takes its default width from the kind of code being listed.
TEST(DecoderModRm, WordPairWidthFollowsTheCodeKind) {
    struct Mode {
        CodeKind Kind;
        // Goes into OperandSizeToggle, standing in for a 66 prefix; 1 swaps the default width of
        // the code kind.
        std::uint32_t Toggle;
        const char* Expected;
    };
    const Mode modes[] = {
        {CodeKind::Code32, 0, "ecx eax"},
        {CodeKind::Code32, 1, "cx ax"},
        {CodeKind::Code16, 0, "cx ax"},
        {CodeKind::Code16, 1, "ecx eax"},
    };
    for (const Mode& m : modes) {
        TestCode s;
        s.Kind = m.Kind;
        s.Decoder.OperandSizeToggle = m.Toggle;
        // C8 is a register form with reg 1 and r/m 0, so the two texts can't be mixed up
        // unnoticed.
        s.Bytes = HexBytes("8B C8");
        EXPECT_EQ(BuildWordPair(s.Context(), 0, false), 0u);
        // The builder returns just a count; the operands themselves are left in the decoder state,
        // one text for reg and one for r/m.
        EXPECT_EQ(std::string(s.Decoder.OperandTextReg) + " " + s.Decoder.OperandTextRM, m.Expected)
            << static_cast<int>(m.Kind) << m.Toggle;
    }
}

TEST(DecoderModRm, BuildersReturnTheBytesAfterTheModRmByte) {
    struct Build {
        const char* Bytes; // the byte before the ModR/M byte first
        std::uint32_t Consumed;
        bool Address16;
    };
    const Build builds[] = {
        {"8B C0", 0, false},
        {"8B 00", 0, false},
        {"8B 40 10", 1, false},
        {"8B 80 00 00 00 00", 4, false},
        {"8B 05 00 00 00 00", 4, false},
        {"8B 04 24", 1, false},
        {"8B 44 24 10", 2, false},
        {"8B 84 24 00 00 00 00", 5, false},
        {"8B 04 25 00 00 00 00", 5, false},
        {"8B 00", 0, true},
        {"8B 06 00 05", 2, true},
        {"8B 40 10", 1, true},
        {"8B 80 00 01", 2, true},
        {"8B 04 24", 0, true},
    };
    for (const Build& b : builds) {
        TestCode s;
        s.Bytes = HexBytes(b.Bytes);
        EXPECT_EQ(BuildWordPair(s.Context(), 0, b.Address16), b.Consumed) << b.Bytes;
        EXPECT_EQ(BuildBytePair(s.Context(), 0, b.Address16), b.Consumed) << b.Bytes;
        EXPECT_EQ(BuildSegmentPair(s.Context(), 0, b.Address16), b.Consumed) << b.Bytes;
        EXPECT_EQ(BuildFpuMemory(s.Context(), 0, b.Address16), b.Consumed) << b.Bytes;
        EXPECT_EQ(BuildByteGroup(s.Context(), 0, b.Address16, GroupImmediate::Imm8), b.Consumed + 1) << b.Bytes;
        EXPECT_EQ(BuildWordGroup(s.Context(), 0, b.Address16, false, GroupImmediate::Full), b.Consumed + 4) << b.Bytes;
        EXPECT_EQ(BuildWordGroup(s.Context(), 0, b.Address16, true, GroupImmediate::Full), b.Consumed + 2) << b.Bytes;
        EXPECT_EQ(BuildWordGroup(s.Context(), 0, b.Address16, true, GroupImmediate::Imm8Extended), b.Consumed + 1)
            << b.Bytes;
    }
}

} // namespace
} // namespace zorbix::test
