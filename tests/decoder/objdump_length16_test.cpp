// The lengths of the 16-bit set against objdump's i8086 mode. The set has no differences of
// its own beyond those both sets share.
#include <gtest/gtest.h>

#include "decoder/objdump_support.h"

namespace zorbix::test {
namespace {

TEST(DecoderObjdump, LengthsAgreeWithObjdumpIn16BitCode) {
    ExpectLengthsAgreeWithObjdump({&DecodeSet16, true, "i8086", {}});
}

} // namespace
} // namespace zorbix::test
