// The group opcodes, every reg field of each.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "decoder/decode_support.h"

namespace zorbix::test {
namespace {

// One opcode with its eight meanings. Tail, Operands and Length are shared by the whole row, so
// they describe the defined reg fields only; Length counts the opcode, the ModR/M byte and the
// tail.
struct GroupCase {
    int Opcode;
    const char* Tail;         // the bytes after the ModR/M byte
    const char* Mnemonics[8]; // nullptr: the reg field is undefined ("db xx", one byte)
    const char* Operands;     // the text after the mnemonic
    std::uint32_t Length;
};

// ModR/M C1 + reg: the register form with r/m 001.
TEST(DecoderGroups, EveryRegFieldOfEveryGroup) {
    // The 83 row has a one-byte immediate that is sign-extended to the operand size, so F8 is
    // expected as FFFFFFF8. In the F6 and F7 rows the first nullptr stands for test, which does
    // not fit the row's shared tail and length; the second one is an undefined field.
    const GroupCase cases[] = {
        {0x80, "05", {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"}, "cl, 05", 3},
        {0x82, "05", {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"}, "cl, 05", 3},
        {0x81, "78 56 34 12", {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"}, "ecx, 12345678", 6},
        {0x83, "F8", {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"}, "ecx, FFFFFFF8", 3},
        {0x8F, "", {"pop", "pop", "pop", "pop", "pop", "pop", "pop", "pop"}, "ecx", 2},
        {0xC0, "04", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "cl, 04", 3},
        {0xC1, "04", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "ecx, 04", 3},
        {0xC6, "05", {"mov", "mov", "mov", "mov", "mov", "mov", "mov", "mov"}, "cl, 05", 3},
        {0xC7, "78 56 34 12", {"mov", "mov", "mov", "mov", "mov", "mov", "mov", "mov"}, "ecx, 12345678", 6},
        {0xD0, "", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "cl, 1", 2},
        {0xD1, "", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "ecx, 1", 2},
        {0xD2, "", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "cl, cl", 2},
        {0xD3, "", {"rol", "ror", "rcl", "rcr", "shl", "shr", nullptr, "sar"}, "ecx, cl", 2},
        {0xF6, "", {nullptr, nullptr, "not", "neg", "mul", "imul", "div", "idiv"}, "cl", 2},
        {0xF7, "", {nullptr, nullptr, "not", "neg", "mul", "imul", "div", "idiv"}, "ecx", 2},
        {0xFE, "", {"inc", "dec", nullptr, nullptr, nullptr, nullptr, "push", nullptr}, "cl", 2},
        {0xFF, "", {"inc", "dec", "call", "call far", "jmp", "jmp far", "push", nullptr}, "ecx", 2},
    };
    for (const GroupCase& c : cases) {
        for (int reg = 0; reg < 8; ++reg) {
            // Without this skip, reg 0 of F6 and F7 would be expected as a "db" line, although it
            // is a valid test instruction.
            if (c.Mnemonics[reg] == nullptr && (c.Opcode == 0xF6 || c.Opcode == 0xF7) && reg == 0)
                continue; // test takes an immediate: below
            char bytes[64];
            // Opcode 83 with reg 5 gives C1 | 28 = E9 and the string "83 E9 F8", expected as "sub
            // ecx, FFFFFFF8". An empty tail leaves a trailing space, which HexBytes skips.
            std::snprintf(bytes, sizeof bytes, "%02X %02X %s", c.Opcode, 0xC1 | (reg << 3), c.Tail);
            const Line line = DecodeFirst(bytes);
            if (c.Mnemonics[reg] == nullptr) {
                char data[8];
                // The byte is in lower case here, while operands and immediates are in upper case.
                std::snprintf(data, sizeof data, "db %02x", c.Opcode);
                EXPECT_EQ(line.Text, data) << bytes;
                // Only the opcode is consumed, so the ModR/M byte starts the next line, which
                // DecodeFirst drops.
                EXPECT_EQ(line.Length, 1u) << bytes;
                continue;
            }
            EXPECT_EQ(line.Text, std::string(c.Mnemonics[reg]) + " " + c.Operands) << bytes;
            EXPECT_EQ(line.Length, c.Length) << bytes;
            const bool indirect = c.Opcode == 0xFF && (reg == 2 || reg == 4);
            EXPECT_EQ(line.Flags, indirect ? I : 0u) << bytes;
        }
    }
}

TEST(DecoderGroups, Examples) {
    ExpectCases({
        {"F6 C1 05", 3, "test cl, 05"},
        {"F7 C1 78 56 34 12", 6, "test ecx, 12345678"},
        {"66 F7 C1 34 12", 5, "test cx, 1234"},
        {"F6 05 00 30 40 00 01", 7, "test byte ptr [00403000], 01"},
        {"F7 C8", 1, "db f7"},
        {"FE 38", 1, "db fe"},
        {"67 FE 38", 2, "db fe"},
        {"FF 15 00 20 40 00", 6, "call dword ptr [00402000]", A | I},
        {"FF E0", 2, "jmp eax", I},
        {"FF 25 00 20 40 00", 6, "jmp dword ptr [00402000]", A | I},
        {"FF 10", 2, "call dword ptr [eax]", I},
        {"FF 50 04", 3, "call [eax+04]", I},
        {"67 FF 17", 3, "call dword ptr [bx]"},
        {"66 FF D0", 3, "call ax", I},
        {"FF 18", 2, "call far dword ptr [eax]"},
        {"FF 2D 00 20 40 00", 6, "jmp far dword ptr [00402000]", A},
        {"FF 38", 1, "db ff"},
        {"C6 C8 05", 3, "mov al, 05"},
        {"C6 45 FC 01", 4, "mov [ebp-04], 01"},
        {"C7 85 00 FF FF FF 00 00 00 00", 10, "mov dword ptr [ebp-00000100], 00000000"},
        {"66 C7 00 34 12", 5, "mov word ptr [eax], 1234"},
        {"81 00 05 00 00 00", 6, "add dword ptr [eax], 00000005"},
        {"C0 03 04", 3, "rol byte ptr [ebx], 04"},
        {"66 C1 E0 04", 4, "shl ax, 04"},
        {"8F 45 FC", 3, "pop [ebp-04]"},
        {"8F 00", 2, "pop dword ptr [eax]"},
        {"FE F0", 2, "push al"},
        {"83 C4 F8", 3, "add esp, FFFFFFF8"},
        {"66 83 C4 F8", 4, "add sp, FFF8"},
        // 16-bit addressing shows the shift count of D0 and D1 as an imm8
        {"66 67 D1 27", 4, "shl word ptr [bx], 01"},
        {"66 67 D1 E0", 4, "shl ax, 01"},
        {"67 D1 E0", 3, "shl eax, 01"},
        {"67 D0 E0", 3, "shl al, 01"},
        {"D1 E0", 2, "shl eax, 1"},
        {"67 D3 E0", 3, "shl eax, cl"},
        {"67 C1 E0 04", 4, "shl eax, 04"},
        {"67 C0 30 04", 2, "db c0"},
    });
}

} // namespace
} // namespace zorbix::test
