#pragma once
// The listing's instruction texts and objdump's (Intel syntax) folded into one form, so that
// two texts that mean the same compare equal: lower case, no blanks, no size words, segment
// overrides and prefix words left out, numbers as values, memory operands as base, index*scale
// and displacement, and the aliases of a mnemonic under one name (jae and jnb, cmovnbe and
// cmova, ...).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorbix::test {

struct FoldedText {
    std::string Mnemonic;
    std::string Operands;
    bool operator==(const FoldedText&) const = default;
};

// The listing's text: numbers are upper-case hexadecimal without a prefix.
FoldedText FoldOurs(std::string_view text);
// objdump's text, e.g. "mov    eax,DWORD PTR [ebx+ecx*4+0x10]". targetMask keeps the targets
// of branches to the bits the listing shows (16-bit code keeps them to 16 bits).
FoldedText FoldObjdump(std::string_view text, std::uint64_t targetMask = ~std::uint64_t{0});

// One instruction line of objdump's disassembly, "  1a0:\t66 8b c0   \tmov    ax,ax"; the
// continuation lines of a long instruction and every other line give nothing.
struct ObjdumpRow {
    std::size_t Address = 0;
    std::string Bytes; // "66 8b c0"
    std::string Text;  // "mov    ax,ax"
};
std::optional<ObjdumpRow> ParseObjdumpRow(const std::string& line);

// The address objdump resolves for a memory operand relative to the instruction pointer, from
// its note "# 0x140001045" after the text; nothing without a note.
std::optional<std::uint64_t> ResolvedTarget(std::string_view text);

// Folded mnemonics that name the same instruction: equal, or objdump's name of a compare with
// its predicate ("cmpltps") against the listing's with the predicate as immediate ("cmpps").
bool SameMnemonic(const std::string& ours, const std::string& objdump);

} // namespace zorbix::test
