// The length the handlers record with the instruction text, which the 32-bit walk lays out
// without measuring it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "decoder/decode_support.h"

namespace zorbix::test {
namespace {

// Decodes bytes (followed by FF bytes) after spoiling the recorded length, so that a handler
// that leaves it alone shows.
testing::AssertionResult LengthRecorded(TestCode& s, const HandlerSet& set, const std::vector<std::uint8_t>& bytes) {
    s.Bytes.assign(16, 0xFF);
    std::copy(bytes.begin(), bytes.end(), s.Bytes.begin());
    s.Decoder.InstructionTextLength = 0xFF;
    DecodeInstruction(s.Context(), set, 0, TestBase);
    if (s.Decoder.InstructionTextLength == std::strlen(s.Decoder.InstructionText)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "bytes " << testing::PrintToString(bytes) << ": text \""
                                       << s.Decoder.InstructionText << "\", recorded length "
                                       << unsigned{s.Decoder.InstructionTextLength};
}

// Every opcode of every set with every second byte (the ModR/M byte, or the second byte of a
// 0F opcode), the 0F rows with a spread of ModR/M bytes, and the prefixed forms; REX bytes are
// prefixes in 64-bit code.
TEST(DecoderTextLength, EveryHandlerRecordsTheLengthOfItsText) {
    const std::uint8_t modrms[] = {0x00, 0x05, 0x0C, 0x44, 0x84, 0xC0, 0xE5, 0xFF};
    const std::uint8_t prefixes[] = {0x66, 0x67, 0x64, 0xF3, 0x48, 0x4F};
    for (const HandlerSet* set : {&DecodeSet32, &DecodeSet16, &DecodeSet64}) {
        TestCode s;
        s.Kind = KindOf(*set);
        for (unsigned opcode = 0; opcode < 256; ++opcode) {
            const auto op = static_cast<std::uint8_t>(opcode);
            for (unsigned second = 0; second < 256; ++second) {
                const auto next = static_cast<std::uint8_t>(second);
                ASSERT_TRUE(LengthRecorded(s, *set, {op, next, 0x24}));
                if (opcode != 0x0F) continue;
                for (const std::uint8_t modrm : modrms) {
                    ASSERT_TRUE(LengthRecorded(s, *set, {op, next, modrm, 0x24}));
                }
            }
            for (const std::uint8_t prefix : prefixes) {
                for (const std::uint8_t modrm : modrms) {
                    ASSERT_TRUE(LengthRecorded(s, *set, {prefix, op, modrm, 0x24}));
                }
            }
        }
        // A doubled size prefix is a line of its own.
        ASSERT_TRUE(LengthRecorded(s, *set, {0x66, 0x66, 0x90}));
    }
}

} // namespace
} // namespace zorbix::test
