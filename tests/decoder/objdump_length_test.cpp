// The lengths of the 32-bit set against objdump's i386 mode.
#include <gtest/gtest.h>

#include "decoder/objdump_support.h"

namespace zorbix::test {
namespace {

const ExpectedDifference ExpectedDifferences[] = {
    {"66 0F 8?", 7, "the near conditional jumps keep their rel32 under 66h"},
};

TEST(DecoderObjdump, LengthsAgreeWithObjdump) {
    ExpectLengthsAgreeWithObjdump({&DecodeSet32, false, "i386", ExpectedDifferences});
}

} // namespace
} // namespace zorbix::test
