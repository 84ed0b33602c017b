#pragma once
// How well a program's listing keeps in step with objdump's disassembly of its code: the share
// of objdump's instruction starts (outside zero filler) that also start a listing line, and,
// where both agree on an instruction's start and length, whether they name the same mnemonic.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zorbix::test {

struct Coverage {
    std::size_t ObjdumpStarts = 0; // outside zero filler and within the listed code
    std::size_t SharedStarts = 0;  // of those, the starts of a listing line too
    std::size_t Aligned = 0;       // of those, of the same length in both
    std::size_t SameMnemonic = 0;  // of those, naming the same mnemonic once folded
    // "ours | objdump" for the aligned instructions whose mnemonics differ, with a count each.
    std::map<std::string, std::size_t> MnemonicDifferences;
    std::string Error; // empty, or why nothing could be compared

    double SharedShare() const { return ObjdumpStarts == 0 ? 0.0 : static_cast<double>(SharedStarts) / ObjdumpStarts; }
};

// Lists program with the batch tool and disassembles it with objdumpTool ("objdump" or a cross
// objdump that knows PE files).
Coverage CompareWithObjdump(const std::string& program, const std::string& objdumpTool);

// The addresses of the calls and jumps of a PE32+ program that objdump shows reaching an import:
// through a slot of an import address table ([rip+x] naming it), or E8 and E9 onto a thunk that
// jumps through one.
std::set<std::uint64_t> ObjdumpImportBranches(const std::string& program, const std::string& objdumpTool);
// The addresses of the code lines of a 64-bit listing that carry an import reference block.
std::set<std::uint64_t> ListedImportBranches(const std::string& listing);

} // namespace zorbix::test
