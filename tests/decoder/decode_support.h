#pragma once
// Decoding test bytes as the code walks do: one line after the other, with the buffer holding
// exactly the test bytes, so that reads past them would show under the sanitizers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/decode_context.h"
#include "decoder/decoder.h"

namespace zorbix::test {

inline constexpr std::uint32_t TestBase = 0x00401000; // listing address of the first byte
inline constexpr std::uint32_t TestBase16 = 0x0100;   // the same in 16-bit code
// 64-bit code: the addresses relative to an image base, which only printed addresses add.
inline constexpr std::uint64_t TestImageBase64 = 0x140000000;
inline constexpr std::uint32_t TestBase64 = 0x1000;

// The flags for the walk, as bits.
// StringRefCandidate, RelCallJmp, AbsoluteMemOperand, IndirectCallJmp
inline constexpr unsigned S = 1, R = 2, A = 4, I = 8;
// WordOperandFixupCandidate, StringRefCandidate16, MovzxByteSource, MovzxWordSource
inline constexpr unsigned W = 16, S16 = 32, ZB = 64, ZW = 128;
// RipRelative
inline constexpr unsigned P = 256;

std::vector<std::uint8_t> HexBytes(std::string_view hex);    // "66 8B C0" or "668BC0"
std::string HexText(const std::vector<std::uint8_t>& bytes); // "66 8B C0 "

// Code bytes and the decoder's state over them, as a walk sets them up.
struct TestCode {
    std::vector<std::uint8_t> Bytes;
    CodeKind Kind = CodeKind::Code32;
    DecodeContext C;
    DecoderState& Decoder = C.Decoder;
    // The context over Bytes as they stand now.
    DecodeContext& Context() {
        C.Code = {Bytes.data(), Bytes.size()};
        C.Kind = Kind;
        C.AddressBase64 = Kind == CodeKind::Code64 ? TestImageBase64 : 0;
        return C;
    }
};

// The kind of code a handler set decodes.
CodeKind KindOf(const HandlerSet& set);

struct Line {
    std::uint32_t Address; // CurrentAddress after the line: its first byte
    std::uint32_t Length;
    std::string Text;
    unsigned Flags;
};

std::vector<Line> DecodeLines(TestCode& s, std::string_view hex, std::uint32_t base = TestBase,
                              const HandlerSet& set = DecodeSet32);
std::vector<Line> DecodeLines(std::string_view hex);
Line DecodeFirst(std::string_view hex);
// 16-bit code, as the code segments of an NE file.
std::vector<Line> DecodeLines16(std::string_view hex, std::uint32_t base = TestBase16);
Line DecodeFirst16(std::string_view hex);
// 64-bit code at TestImageBase64 + TestBase64.
std::vector<Line> DecodeLines64(std::string_view hex);
Line DecodeFirst64(std::string_view hex);

// One expected first line: bytes, its length, text and flags.
struct Case {
    const char* Bytes;
    std::uint32_t Length;
    const char* Text;
    unsigned Flags = 0;
};

// Checks each case's first line, naming the bytes of a case that fails.
void ExpectCases(const std::vector<Case>& cases);
void ExpectCases16(const std::vector<Case>& cases);
void ExpectCases64(const std::vector<Case>& cases);

} // namespace zorbix::test
