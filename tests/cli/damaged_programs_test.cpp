// Damaged programs through the batch tool, as a user meets them: the MinGW programs with random
// bytes changed (in the headers mostly, anywhere now and then) or cut short. Each run lists the
// program, or fails with exit 1 and a reason on stderr; none ends by a signal, hangs, exits 1
// without a word or leaves a file behind.
#include <gtest/gtest.h>

#include <random>

#include "analysis/pe_test_support.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using test::ShellQuote;

std::vector<unsigned char> Mutant(const std::string& original, std::mt19937& random) {
    std::vector<unsigned char> bytes(original.begin(), original.end());
    const auto pick = [&](std::size_t below) { return static_cast<std::size_t>(random() % below); };
    switch (random() % 4) {
    case 0: // cut short, mostly inside the headers and the first object
        bytes.resize(pick(std::min<std::size_t>(bytes.size(), 0x2000)));
        break;
    case 1: // a byte anywhere
        bytes[pick(bytes.size())] = static_cast<unsigned char>(random());
        break;
    default: // a few bytes of the headers
        for (std::size_t n = 1 + pick(4); n > 0; --n)
            bytes[pick(std::min<std::size_t>(bytes.size(), 0x400))] = static_cast<unsigned char>(random());
        break;
    }
    return bytes;
}

TEST(DamagedPrograms, EachListsOrFailsWithItsReason) {
    struct Program {
        std::string Path;
        int Mutants;
    };
    const Program programs[] = {
        {test::MingwProgram("console.exe"), 60},
        {test::MingwProgram("pelib.dll"), 40},
        {test::Mingw64Program("console.exe"), 60},
        {test::Mingw64Program("gui.exe"), 40},
    };
    test::TempDir dir;
    std::mt19937 random(28);
    int listed = 0, failed = 0;
    for (const Program& p : programs) {
        ASSERT_FALSE(p.Path.empty());
        const std::string original = test::ReadFileText(p.Path);
        ASSERT_FALSE(original.empty()) << p.Path;
        for (int i = 0; i < p.Mutants; ++i) {
            const std::string what = p.Path + ", mutant " + std::to_string(i);
            dir.Write("damaged.exe", Mutant(original, random));
            // timeout ends a run that hangs (124) or ends it by its signal.
            const test::ToolRun r =
                test::RunProgram("timeout", "-s KILL 60 " + ShellQuote(ZORBIX_DASM_PATH) + " -o out.alf damaged.exe");
            ASSERT_TRUE(r.Status == 0 || r.Status == 1) << what << ": exit " << r.Status << "\n" << r.Err;
            const bool written = std::filesystem::exists(dir.Path() / "out.alf");
            if (r.Status == 0) {
                EXPECT_TRUE(written) << what;
                EXPECT_NE(test::ReadFileText(dir.Path() / "out.alf").find("End Of Listing"), std::string::npos) << what;
                ++listed;
            } else {
                EXPECT_FALSE(r.Err.empty()) << what << ": exit 1 without a word";
                EXPECT_FALSE(written) << what;
                ++failed;
            }
            EXPECT_TRUE(dir.HiddenFiles().empty()) << what;
            std::filesystem::remove(dir.Path() / "out.alf");
            if (HasFatalFailure()) return;
        }
    }
    // The damage reaches both ends: programs that still list and loads that fail.
    EXPECT_GT(listed, 20);
    EXPECT_GT(failed, 10);
}

} // namespace
} // namespace zorbix
