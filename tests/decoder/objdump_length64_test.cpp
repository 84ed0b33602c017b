// The lengths, texts and RIP-relative targets of the 64-bit set against objdump's x86-64 mode,
// over every row with the REX variants and the ModR/M and SIB forms of 64-bit code, and every
// VEX and EVEX row with the registers the 64-bit extensions reach.
#include <gtest/gtest.h>

#include "decoder/objdump_support.h"

namespace zorbix::test {
namespace {

const ExpectedDifference ExpectedDifferences[] = {
    {"66 E8", 6, "call keeps its rel32 under 66h, as Intel processors read it"},
    {"66 E9", 6, "jmp keeps its rel32 under 66h, as Intel processors read it"},
    {"66 0F 8?", 7, "the near conditional jumps keep their rel32 under 66h"},
    {"4? 9B", 2, "wait is an instruction: a REX byte in front of it stays on its line"},
    {"4? C5", 2, "VEX after a REX byte is no instruction: db c5, with the REX byte"},
    {"66 C5", 2, "VEX after 66h is no instruction: db c5, with the 66h"},
    // Zydis refuses these encodings; objdump decodes them.
    {"C5 * 77", 1, "vzeroupper and vzeroall with a prefix: objdump ignores it"},
    {"C4 ?1 * 77", 1, "vzeroupper and vzeroall with a prefix: objdump ignores it"},
    {"62 ?1 * * 1?", 1, "EVEX rows whose W or prefix the row fixes: objdump takes any"},
    {"62 ?1 * * 2?", 1, "EVEX rows whose W or prefix the row fixes: objdump takes any"},
    {"62 ?1 * * 5?", 1, "EVEX rows whose W or prefix the row fixes: objdump takes any"},
    {"62 ?1 * * E7", 1, "EVEX rows whose W or prefix the row fixes: objdump takes any"},
    {"62 ?2 * * 2?", 1, "EVEX rows whose W or prefix the row fixes: objdump takes any"},
    {"62 ?2 * * 39", 1, "EVEX rows whose W or prefix the row fixes: objdump takes any"},
    {"62 ?2 * * 4E", 1, "EVEX rows whose W or prefix the row fixes: objdump takes any"},
    {"62 ?2 * * 8F", 1, "EVEX rows whose W or prefix the row fixes: objdump takes any"},
    {"62 ?3 * * 42", 1, "EVEX rows whose W or prefix the row fixes: objdump takes any"},
    {"62 ?3 * * 7?", 1, "EVEX rows whose W or prefix the row fixes: objdump takes any"},
    {"62 * * 1?", 1, "EVEX with the b bit on a row without broadcast or rounding: objdump takes it"},
    {"62 * * C?", 1, "EVEX zeroing into a mask or memory, or a W the row fixes: objdump takes it"},
    {"62 ?2 * * 9A", 1, "the 512-bit-only rows of two coprocessors: objdump takes any length"},
    {"62 ?2 * * AA", 1, "the 512-bit-only rows of two coprocessors: objdump takes any length"},
    {"62 ?2 * * C?", 1, "the 512-bit-only rows of two coprocessors: objdump takes any length"},
    {"62 ?2 * * 5?", 1, "the EVEX dot products of bytes are newer than Zydis 4.0"},
    {"C4 ?2 * 5?", 1, "the VEX dot products of bytes are newer than Zydis 4.0"},
    {"C4 ?2 * 72", 1, "the VEX conversions to bf16 are newer than Zydis 4.0"},
    {"C4 ?2 * B?", 1, "the VEX bf16/fp16 loads and 52-bit multiplies are newer than Zydis 4.0"},
    {"C4 ?2 * E?", 1, "compare-and-add (cmpccxadd) is newer than Zydis 4.0"},
};

const ExpectedDifference TextDifferences[] = {
    {"9B 4?", 0, "objdump names a REX byte after wait on wait's line"},
    {"66 FF /2r", 0, "a near call through a register takes 64 bits whatever the 66h"},
    {"66 FF /4r", 0, "a near jump through a register takes 64 bits whatever the 66h"},
    {"66 0F AE /6r", 0, "tpause names its register at 32 bits whatever REX.W"},
    {"F2 0F AE /6r", 0, "umwait names its register at 32 bits whatever REX.W"},
    {"F3 0F C7 /6r", 0, "senduipi: Zydis 4.0 names its register at 32 bits"},
    {"F3 66 0F AE /0-3r", 0, "the fs and gs base rows have no 16-bit form; objdump names ax under 66"},
    {"0F D7", 0, "the byte mask moves name their destination at 32 bits (the rest is zero)"},
    {"C4 ?1 * D7", 0, "the byte mask moves name their destination at 32 bits (the rest is zero)"},
    {"C4 ?1 * 50", 0, "the sign mask moves name their destination at 32 bits (the rest is zero)"},
    {"66 0F 3A 6?", 0, "pcmpestri and pcmpestrm under REX.W: objdump adds q to the mnemonic"},
    {"C4 ?3 * 6?", 0, "vpcmpestri and vpcmpestrm with W1: objdump adds q to the mnemonic"},
    {"C5 * 11 /*r", 0, "vmovss and vmovsd between registers: objdump names ymm for any length"},
    {"C4 ?1 * 11 /*r", 0, "vmovss and vmovsd between registers: objdump names ymm for any length"},
    {"62 ?1 * * 11 /*r", 0, "vmovss and vmovsd between registers: objdump names zmm for any length"},
};

// Skipped, not failed, on a machine without objdump. Otherwise the run must also compare more than
// 5000 RIP-relative targets.
TEST(DecoderObjdump, LengthsAgreeWithObjdumpIn64BitCode) {
    // Code64 picks the REX variants and 64-bit forms, places the code above 4 GiB and leaves out
    // the legacy lists, so it must go with the 64-bit set and the x86-64 machine name.
    ExpectLengthsAgreeWithObjdump(
        {&DecodeSet64, CodeKind::Code64, "i386:x86-64", ExpectedDifferences, TextDifferences});
}

} // namespace
} // namespace zorbix::test
