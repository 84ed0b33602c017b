#pragma once
// Decoding test bytes as the 32-bit walk does: one line after the other, with the buffer
// holding exactly the test bytes, so that reads past them would show under the sanitizers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"

namespace zorbix::test {

inline constexpr std::uint32_t TestBase = 0x00401000; // listing address of the first byte

// The flags for the walk, as bits.
// StringRefCandidate, RelCallJmp, AbsoluteMemOperand, IndirectCallJmp
inline constexpr unsigned S = 1, R = 2, A = 4, I = 8;

std::vector<std::uint8_t> HexBytes(std::string_view hex); // "66 8B C0" or "668BC0"

struct Line {
    std::uint32_t Address; // CurrentAddress after the line: its first byte
    std::uint32_t Length;
    std::string Text;
    unsigned Flags;
};

std::vector<Line> DecodeLines(DisassemblyState& s, std::string_view hex,
                              std::uint32_t base = TestBase);
std::vector<Line> DecodeLines(std::string_view hex);
Line DecodeFirst(std::string_view hex);

// One expected first line: bytes, its length, text and flags.
struct Case {
    const char* Bytes;
    std::uint32_t Length;
    const char* Text;
    unsigned Flags = 0;
};

// Checks each case's first line, naming the bytes of a case that fails.
void ExpectCases(const std::vector<Case>& cases);

} // namespace zorbix::test
