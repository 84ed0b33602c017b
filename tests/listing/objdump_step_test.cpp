// Real programs listed in step with objdump: programs built for three instruction-set levels,
// the x86-64 MinGW programs, and, on request, any other 32-bit or x86-64 Windows programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/objdump_coverage.h"
#include "support/run_tool.h"

namespace zorbix::test {
namespace {

// Mnemonics the listing writes otherwise than objdump on purpose, as "ours | objdump".
const char* const DeliberateMnemonics[] = {
    "int | int3",   // CC: the breakpoint as an int with its number, "int 03"
    "nop | xchg",   // 66 90: nop whatever the operand size, as the row 90 prints
    "db | int1",    // F1: undefined in the one-byte map
    "inswd | insd", // 6D: the name of its row
    "fxch | ",      // the reserved FPU cells are named by what processors run; objdump
    "fstp | ",      // has no name for them
    "fcom | ",      "fcomp | ",
};

bool Deliberate(const std::string& pair) {
    for (const char* d : DeliberateMnemonics)
        if (pair == d) return true;
    return false;
}

void ExpectInStep(const std::string& program, const std::string& objdump) {
    const Coverage c = CompareWithObjdump(program, objdump);
    ASSERT_TRUE(c.Error.empty()) << c.Error;
    std::ostringstream figures;
    figures << program << ": " << c.SharedStarts << " of " << c.ObjdumpStarts
            << " objdump starts start a listing line (" << 100.0 * c.SharedShare() << "%), " << c.SameMnemonic << " of "
            << c.Aligned << " aligned name the same mnemonic";
    std::cout << figures.str() << "\n";
    EXPECT_GE(c.SharedShare(), 0.999) << figures.str();
    EXPECT_GT(c.Aligned * 100, c.ObjdumpStarts * 99) << figures.str();
    for (const auto& [pair, count] : c.MnemonicDifferences)
        EXPECT_TRUE(Deliberate(pair)) << program << ": " << pair << " (" << count << " times)";
}

class VectorProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(VectorProgram, ListingKeepsInStepWithObjdump) {
    ExpectInStep(std::string(ZORBIX_MINGW_DIR) + "/" + GetParam(), ZORBIX_MINGW_OBJDUMP);
}

INSTANTIATE_TEST_SUITE_P(Levels, VectorProgram,
                         ::testing::Values("vectors_sse.exe", "vectors_avx2.exe", "vectors_avx512.exe", "console.exe",
                                           "gui.exe"));

class Program64 : public ::testing::TestWithParam<const char*> {};

TEST_P(Program64, ListingKeepsInStepWithObjdump) {
    ExpectInStep(std::string(ZORBIX_MINGW64_DIR) + "/" + GetParam(), ZORBIX_MINGW64_OBJDUMP);
}

INSTANTIATE_TEST_SUITE_P(MingwX64, Program64,
                         ::testing::Values("console.exe", "console_o2.exe", "gui.exe", "pelib.dll", "pelib_o2.dll"));

// Opt-in: ZORBIX_OTHER_PROGRAMS lists further 32-bit programs, ZORBIX_OTHER_PROGRAMS64 x86-64
// ones, separated by ":" (scripts/other_programs.sh fetches some).
std::vector<std::string> ListedPrograms(const char* variable) {
    std::vector<std::string> programs;
    const char* list = std::getenv(variable);
    std::istringstream in(list ? list : "");
    for (std::string program; std::getline(in, program, ':');)
        if (!program.empty()) programs.push_back(program);
    return programs;
}

TEST(OtherPrograms, ListingsKeepInStepWithObjdump) {
    const std::vector<std::string> programs = ListedPrograms("ZORBIX_OTHER_PROGRAMS");
    if (programs.empty()) GTEST_SKIP() << "ZORBIX_OTHER_PROGRAMS is not set";
    for (const std::string& program : programs)
        ExpectInStep(program, ZORBIX_MINGW_OBJDUMP);
}

// The x86-64 ones also carry a reference block at exactly the calls and jumps that objdump shows
// reaching an import.
TEST(OtherPrograms64, ListingsKeepInStepWithObjdump) {
    const std::vector<std::string> programs = ListedPrograms("ZORBIX_OTHER_PROGRAMS64");
    if (programs.empty()) GTEST_SKIP() << "ZORBIX_OTHER_PROGRAMS64 is not set";
    for (const std::string& program : programs) {
        ExpectInStep(program, ZORBIX_MINGW64_OBJDUMP);
        const std::set<std::uint64_t> listed = ListedImportBranches(RunTool(ShellQuote(program)).Out);
        const std::set<std::uint64_t> expected = ObjdumpImportBranches(program, ZORBIX_MINGW64_OBJDUMP);
        std::cout << program << ": " << listed.size() << " import references, objdump " << expected.size() << "\n";
        EXPECT_EQ(listed, expected) << program;
    }
}

} // namespace
} // namespace zorbix::test
