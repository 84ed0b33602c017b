// The lengths and texts of the 16-bit set against objdump's i8086 mode. The set has no length
// differences of its own beyond those both sets share.
#include <gtest/gtest.h>

#include "decoder/objdump_support.h"

namespace zorbix::test {
namespace {

const ExpectedDifference TextDifferences[] = {
    {"D6", 0, "setalc, a row of 16-bit code"},
    {"0F 09", 0, "wbinv, the name of the 16-bit row"},
    {"0F A2", 0, "undocumented, the text of the 16-bit row"},
};

TEST(DecoderObjdump, LengthsAgreeWithObjdumpIn16BitCode) {
    ExpectLengthsAgreeWithObjdump({&DecodeSet16, CodeKind::Code16, "i8086", {}, TextDifferences});
}

} // namespace
} // namespace zorbix::test
