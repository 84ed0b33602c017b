// The rows beyond the decoder's own maps: one case per row and operand form.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "decoder/decode_support.h"

namespace zorbix::test {
namespace {

// A size word is expected where no register operand gives the memory width: "bts dword ptr
// [eax+10], 1F" has one, "cmovg eax, [ebp+08]" has none. crc32 needs it as well, because its
// source can be narrower than eax. For 0F C7 the ModR/M byte decides: 0E is memory with reg 1,
// cmpxchg8b, while F0 is a register with reg 6, rdrand. The cases give no flags, so they also
// check that none is set.
TEST(DecoderModernRows, GeneralPurposeRows) {
    ExpectCases({
        {"0F BA E0 05", 4, "bt eax, 05"},
        {"0F BA 68 10 1F", 5, "bts dword ptr [eax+10], 1F"},
        {"66 0F BA F1 03", 5, "btr cx, 03"},
        {"0F 44 C1", 3, "cmove eax, ecx"},
        {"0F 4F 45 08", 4, "cmovg eax, [ebp+08]"},
        {"66 0F 42 C1", 4, "cmovb ax, cx"},
        {"0F 47 04 24", 4, "cmova eax, [esp]"},
        {"0F 1F 00", 3, "nop dword ptr [eax]"},
        {"0F 1F 44 00 00", 5, "nop dword ptr [eax + eax + 00]"},
        {"66 2E 0F 1F 84 00 00 00 00 00", 10, "nop word ptr cs:[eax + eax + 00000000]"},
        {"0F 18 4D 08", 4, "prefetcht0 byte ptr [ebp+08]"},
        {"0F 0D 08", 3, "prefetchw byte ptr [eax]"},
        {"0F 0B", 2, "ud2"},
        {"0F B9 C0", 3, "ud1 eax, eax"},
        {"0F A2", 2, "cpuid"},
        {"0F 31", 2, "rdtsc"},
        {"0F 33", 2, "rdpmc"},
        {"0F 32", 2, "rdmsr"},
        {"0F 34", 2, "sysenter"},
        {"0F 01 F9", 3, "rdtscp"},
        {"0F 01 D0", 3, "xgetbv"},
        {"0F C7 0E", 3, "cmpxchg8b qword ptr [esi]"},
        {"0F C7 F0", 3, "rdrand eax"},
        {"0F C7 F9", 3, "rdseed ecx"},
        {"F3 0F B8 C1", 4, "popcnt eax, ecx"},
        {"66 F3 0F B8 C1", 5, "popcnt ax, cx"},
        {"F3 0F BC 45 08", 5, "tzcnt eax, [ebp+08]"},
        {"F3 0F BD C1", 4, "lzcnt eax, ecx"},
        {"0F 38 F0 01", 4, "movbe eax, [ecx]"},
        {"0F 38 F1 01", 4, "movbe [ecx], eax"},
        {"F2 0F 38 F0 41 FF", 6, "crc32 eax, byte ptr [ecx-01]"},
        {"66 F2 0F 38 F1 C1", 6, "crc32 eax, cx"},
        // The mandatory prefix in front of other prefixes selects the row all the same.
        {"F3 66 0F B8 C1", 5, "popcnt ax, cx"},
        {"F2 66 0F 38 F1 C1", 6, "crc32 eax, cx"},
        {"F3 3E 0F 1E FB", 5, "endbr32"},
        {"F2 67 0F 10 00", 5, "movsd xmm0, qword ptr [bx+si]"},
        {"F3 2E 0F 10 00", 5, "movss xmm0, dword ptr cs:[eax]"},
        {"F3 90", 2, "pause"},
        {"F3 0F 1E FB", 4, "endbr32"},
        {"66 0F 38 F6 C1", 5, "adcx eax, ecx"},
        {"F3 0F 38 F6 C1", 5, "adox eax, ecx"},
        {"0F AE 00", 3, "fxsave [eax]"},
        {"0F AE 08", 3, "fxrstor [eax]"},
        {"0F AE 55 FC", 4, "ldmxcsr dword ptr [ebp-04]"},
        {"0F AE 5D FC", 4, "stmxcsr dword ptr [ebp-04]"},
        {"0F AE 20", 3, "xsave [eax]"},
        {"0F AE E8", 3, "lfence"},
        {"0F AE F0", 3, "mfence"},
        {"0F AE F8", 3, "sfence"},
        {"0F AE 38", 3, "clflush byte ptr [eax]"},
    });
}

// Each map with each of its mandatory prefixes, and the operand forms: registers, memory whose
// width a register gives, memory with a size word, immediates.
TEST(DecoderModernRows, VectorRowsWithTheirPrefixes) {
    // The prefix selects the instruction, as 0F 10 shows: none, 66, F3 and F2 give movups, movupd,
    // movss and movsd. Scalar loads carry a size word because xmm0 does not tell that only 4 or 8
    // bytes are read. In 0F 71 and 0F 73 the reg field picks the shift, and in 0F 0F the last
    // byte, BB, picks pswapd and is not shown as an immediate. sha256rnds2 lists its implicit xmm0
    // as a third operand.
    ExpectCases({
        {"0F 10 C1", 3, "movups xmm0, xmm1"},
        {"0F 10 00", 3, "movups xmm0, [eax]"},
        {"66 0F 10 00", 4, "movupd xmm0, [eax]"},
        {"F3 0F 10 00", 4, "movss xmm0, dword ptr [eax]"},
        {"F2 0F 10 00", 4, "movsd xmm0, qword ptr [eax]"},
        {"F3 0F 11 44 24 04", 6, "movss dword ptr [esp + 04], xmm0"},
        {"0F 6F 00", 3, "movq mm0, [eax]"},
        {"0F FC C1", 3, "paddb mm0, mm1"},
        {"0F 77", 2, "emms"},
        {"0F 7E C0", 3, "movd eax, mm0"},
        {"0F 71 D0 05", 4, "psrlw mm0, 05"},
        {"0F 0F 00 BB", 4, "pswapd mm0, [eax]"},
        {"66 0F 6F 45 F0", 5, "movdqa xmm0, [ebp-10]"},
        {"66 0F 73 D8 04", 5, "psrldq xmm0, 04"},
        {"66 0F C5 C1 03", 5, "pextrw eax, xmm1, 03"},
        {"66 0F C4 00 02", 5, "pinsrw xmm0, word ptr [eax], 02"},
        {"F3 0F 7E C1", 4, "movq xmm0, xmm1"},
        {"F2 0F 2A C0", 4, "cvtsi2sd xmm0, eax"},
        {"F2 0F 2C C0", 4, "cvttsd2si eax, xmm0"},
        {"F2 0F F0 00", 4, "lddqu xmm0, [eax]"},
        {"F3 0F 16 C1", 4, "movshdup xmm0, xmm1"},
        {"0F C2 C1 01", 4, "cmpps xmm0, xmm1, 01"},
        {"0F 38 00 C1", 4, "pshufb mm0, mm1"},
        {"66 0F 38 00 C1", 5, "pshufb xmm0, xmm1"},
        {"66 0F 38 30 00", 5, "pmovzxbw xmm0, qword ptr [eax]"},
        {"66 0F 38 37 C1", 5, "pcmpgtq xmm0, xmm1"},
        {"66 0F 38 DC C1", 5, "aesenc xmm0, xmm1"},
        {"0F 38 C8 C1", 4, "sha1nexte xmm0, xmm1"},
        {"0F 38 CB C1", 4, "sha256rnds2 xmm0, xmm1, xmm0"},
        {"0F 38 CB 08", 4, "sha256rnds2 xmm1, [eax], xmm0"},
        {"66 0F 3A 0F C1 08", 6, "palignr xmm0, xmm1, 08"},
        {"66 0F 3A 16 C0 01", 6, "pextrd eax, xmm0, 01"},
        {"66 0F 3A 22 00 02", 6, "pinsrd xmm0, dword ptr [eax], 02"},
        {"66 0F 3A 63 C1 0C", 6, "pcmpistri xmm0, xmm1, 0C"},
        {"66 0F 3A 44 C1 11", 6, "pclmulqdq xmm0, xmm1, 11"},
        {"0F 3A CC C1 01", 5, "sha1rnds4 xmm0, xmm1, 01"},
        {"64 0F 10 05 00 00 00 00", 8, "movups xmm0, fs:[00000000]"},
        {"67 0F 10 07", 4, "movups xmm0, [bx]"},
    });
}

// C4 and C5 are VEX and 62 is EVEX only before a register form; otherwise les, lds, bound.
TEST(DecoderModernRows, VexAndEvex) {
    // EVEX scales an 8-bit displacement by the size of the memory access: 01 becomes 40 for a
    // 64-byte vmovups, and 02 becomes 08 for the 4-byte vbroadcastss. The broadcast bit depends on
    // the operand form: with memory it gives {1to16}, with registers it gives the rounding mode
    // {rn-sae}. In vpgatherdd the SIB index is a vector register, ymm2.
    ExpectCases({
        {"C5 F8 77", 3, "vzeroupper"},
        {"C5 FC 10 00", 4, "vmovups ymm0, [eax]"},
        {"C5 F9 EF C0", 4, "vpxor xmm0, xmm0, xmm0"},
        {"C4 E2 7D 58 00", 5, "vpbroadcastd ymm0, dword ptr [eax]"},
        {"C4 E3 7D 18 C1 01", 6, "vinsertf128 ymm0, ymm0, xmm1, 01"},
        {"C4 E2 F9 A9 C1", 5, "vfmadd213sd xmm0, xmm0, xmm1"},
        {"C4 E3 79 1D C1 04", 6, "vcvtps2ph xmm1, xmm0, 04"},
        {"C4 E2 75 90 04 95 00 10 40 00", 10, "vpgatherdd ymm0, dword ptr [4*ymm2 + 00401000], ymm1"},
        {"C4 E2 70 F2 C3", 5, "andn eax, ecx, ebx"},
        {"C4 E2 73 F7 C3", 5, "shrx eax, ebx, ecx"},
        {"C4 E2 73 F5 C3", 5, "pdep eax, ecx, ebx"},
        {"C4 E3 7B F0 C1 05", 6, "rorx eax, ecx, 05"},
        {"C4 00", 2, "les eax, [eax]"},
        {"C5 45 08", 3, "lds eax, [ebp+08]"},
        {"62 00", 2, "bound [eax], eax"},
        {"62 F1 7C 48 58 C2", 6, "vaddps zmm0, zmm0, zmm2"},
        {"62 F1 7C C9 58 C2", 6, "vaddps zmm0{k1}{z}, zmm0, zmm2"},
        {"62 F1 7C 58 58 00", 6, "vaddps zmm0, zmm0, dword ptr [eax]{1to16}"},
        {"62 F1 7C 48 10 40 01", 7, "vmovups zmm0, [eax+40]"},
        {"62 F1 7C 18 58 C2", 6, "vaddps zmm0, zmm0, zmm2, {rn-sae}"},
        {"62 F2 7D 48 18 4D 02", 7, "vbroadcastss zmm1, dword ptr [ebp+08]"},
        {"62 F1 64 49 C2 C9 0E", 7, "vcmpps k1{k1}, zmm3, zmm1, 0E"},
    });
}

// F2 and F3 that select nothing, and lock everywhere, keep lines of their own.
TEST(DecoderModernRows, PrefixesThatSelectNothingKeepTheirLines) {
    // Texts lists every line the bytes decode to, not just the first, because the prefix and the
    // instruction are expected on separate lines.
    struct Run {
        const char* Bytes;
        std::vector<std::string> Texts;
    };
    // The same prefix can go either way: F3 is part of popcnt but a line of its own before imul,
    // and F3 90 is pause while F3 66 90 is repz and nop. After lock, F3 still selects popcnt. Of
    // two 66 bytes the second selects movdqa and the first is left as "db 66". An unknown 0F
    // opcode gives up only the 0F, so 04 10 decodes as an add.
    const Run runs[] = {
        {"F3 0F AF C1", {"repz", "imul eax, ecx"}},
        {"F2 0F 1F 00", {"repnz", "nop dword ptr [eax]"}},
        {"F0 0F C7 0E", {"lock", "cmpxchg8b qword ptr [esi]"}},
        {"F0 F3 0F B8 C1", {"lock", "popcnt eax, ecx"}},
        {"F3 A5", {"repz", "movsd"}},
        {"F3 66 A5", {"repz", "movsw"}},
        {"F3 66 90", {"repz", "nop"}},
        {"F3 C3", {"repz", "ret"}},
        {"66 66 0F 6F C0", {"db 66", "movdqa xmm0, xmm0"}},
        {"0F 04 10", {"db 0f", "add al, 10"}},
    };
    for (const Run& run : runs) {
        std::vector<std::string> texts;
        for (const Line& line : DecodeLines(run.Bytes))
            texts.push_back(line.Text);
        // Comparing whole vectors also catches a missing or an extra line.
        EXPECT_EQ(texts, run.Texts) << run.Bytes;
    }
}

// In 16-bit code 66 and 67 switch to 32-bit operands and addresses, so "66 0F 44 C1" has eax where
// the form without a prefix has ax. As a mandatory prefix 66 still selects movdqa. Not everything
// carries over: 0F A2 is "undocumented" here and cpuid in 32-bit code, and C4 before a register
// form stays les.
TEST(DecoderModernRows, SixteenBitCodeSharesTheRows) {
    ExpectCases16({
        {"0F 44 C1", 3, "cmove ax, cx"},
        {"66 0F 44 C1", 4, "cmove eax, ecx"},
        {"66 0F 6F 07", 4, "movdqa xmm0, [bx]"},
        {"0F 10 46 FE", 4, "movups xmm0, [bp-02]"},
        {"67 0F 10 00", 4, "movups xmm0, [eax]"},
        {"F3 0F B8 C1", 4, "popcnt ax, cx"},
        {"F3 90", 2, "pause"},
        {"0F 1F 00", 3, "nop word ptr [bx+si]"},
        {"0F 01 D0", 3, "xgetbv"},
        {"0F A2", 2, "undocumented"},
        {"C4 C0", 2, "les ax, ax"},
    });
}

// The memory operands of the rows beyond the maps read exactly as the ModR/M builders write
// them: mov eax, r/m (8B) and movups xmm0, r/m (0F 10) over every memory form of the ModR/M
// byte, every SIB byte, both address sizes and a segment override.
TEST(DecoderModernRows, MemoryOperandsAsTheBuildersWriteThem) {
    // Address16 must agree with the 67 in Bytes, as it decides whether the loops below add a SIB
    // byte.
    struct Prefix {
        const char* Bytes;
        bool Address16;
    };
    const Prefix prefixes[] = {{"", false}, {"67 ", true}, {"64 ", false}, {"26 67 ", true}};
    char tail[32], bytes[80];
    int compared = 0;
    for (const Prefix& prefix : prefixes) {
        // Steps through r/m 0 to 7 and then jumps by 39, from 07 to 40 and from 47 to 80, so that
        // reg stays 0 while mod runs from 0 to 2. From 87 it reaches C0 and stops before the
        // register forms.
        for (int modrm = 0; modrm < 0xC0; modrm += (modrm & 7) == 7 ? 0x39 : 1) { // reg 0
            // With 32-bit addressing r/m 4 announces a SIB byte; with 16-bit addressing it is an
            // ordinary form.
            const bool sib = !prefix.Address16 && (modrm & 7) == 4;
            for (int sibByte = 0; sibByte < (sib ? 256 : 1); ++sibByte) {
                // Four bytes follow, enough for the longest displacement. Shorter forms leave some
                // over, and these fall into later lines that DecodeFirst drops.
                if (sib)
                    std::snprintf(tail, sizeof tail, "%02X %02X 81 92 A3 F4", modrm, sibByte);
                else
                    std::snprintf(tail, sizeof tail, "%02X 81 92 A3 F4", modrm);
                std::snprintf(bytes, sizeof bytes, "%s8B %s", prefix.Bytes, tail);
                const Line builder = DecodeFirst(bytes);
                std::snprintf(bytes, sizeof bytes, "%s0F 10 %s", prefix.Bytes, tail);
                const Line modern = DecodeFirst(bytes);
                // rfind at position 0 tests for a prefix. These two checks are fatal because the
                // substr offsets below, 9 and 13, are the lengths of exactly these prefixes.
                ASSERT_EQ(builder.Text.rfind("mov eax, ", 0), 0u) << bytes;
                ASSERT_EQ(modern.Text.rfind("movups xmm0, ", 0), 0u) << bytes;
                EXPECT_EQ(modern.Text.substr(13), builder.Text.substr(9)) << bytes;
                // The opcode 0F 10 is one byte longer than 8B; prefixes, ModR/M, SIB and
                // displacement are the same.
                EXPECT_EQ(modern.Length, builder.Length + 1) << bytes;
                ++compared;
            }
        }
    }
    // Guards against loops that silently skip forms. Each 32-bit prefix gives 21 forms without SIB
    // and 3 * 256 with it, 789 in all, and each 16-bit one gives 24, so the total is 1626.
    EXPECT_GT(compared, 1500);
}

} // namespace
} // namespace zorbix::test
