// The lengths and texts of the 32-bit set against objdump's i386 mode.
#include <gtest/gtest.h>

#include "decoder/objdump_support.h"

namespace zorbix::test {
namespace {

// Compares the 32-bit set with objdump through the shared check, excusing one length: 66 0F 8x
// plus a four-byte displacement makes 7.
const ExpectedDifference ExpectedDifferences[] = {
    {"66 0F 8?", 7, "the near conditional jumps keep their rel32 under 66h"},
};

// The r limits both VEX lookalikes to mod 3; with a memory operand, as in C4 00, the texts must
// agree.
const ExpectedDifference TextDifferences[] = {
    {"C4 /*r", 0, "les, where a VEX prefix has no instruction behind it"},
    {"C5 /*r", 0, "lds, where a VEX prefix has no instruction behind it"},
    {"0F B6", 0, "movzx: the source width in the mnemonic, the register at the operand width"},
    {"0F B7", 0, "movzx: the source width in the mnemonic, the register at the operand width"},
};

TEST(DecoderObjdump, LengthsAgreeWithObjdump) {
    ExpectLengthsAgreeWithObjdump({&DecodeSet32, CodeKind::Code32, "i386", ExpectedDifferences, TextDifferences});
}

} // namespace
} // namespace zorbix::test
