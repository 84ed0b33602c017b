// The rules of every file written, through the piece the save, the PDF and the settings write
// with: each kind of target replaced whole, written where it stands or refused with its reason.
#include "base/output_target.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "base/replacement_file.h"
#include "base/temporary_files.h"
#include "support/target_kinds.h"

namespace zorbix {
namespace {

const std::string Content = "the new bytes\r\n";

struct Written {
    bool Ok = false;
    std::string Reason;
};

// Resolves, creates, writes and commits path with the input protected.
Written WriteThrough(const std::string& path, const std::string& input) {
    ProtectedFiles guarded;
    guarded.AddPath(input, Refusal::InputFile);
    ReplacementFile file;
    TargetProblem problem;
    if (!file.Create(path, problem, guarded)) return {false, problem.Reason()};
    if (!file.WriteAt(Content.data(), Content.size(), 0) || !file.Commit()) return {false, std::strerror(file.Error())};
    return {true, ""};
}

// The same as the nobody user, in a child process.
Written WriteAsNobody(const std::string& path, const std::string& input) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(3);
        const Written w = WriteThrough(path, input);
        if (::write(ends[1], w.Reason.data(), w.Reason.size()) < 0) ::_exit(4);
        ::_exit(w.Ok ? 0 : 1);
    }
    ::close(ends[1]);
    Written w;
    char text[256];
    for (ssize_t n; (n = ::read(ends[0], text, sizeof text)) > 0;)
        w.Reason.append(text, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    w.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return w;
}

class ReplacementTargets : public testing::TestWithParam<test::TargetKind> {};

TEST_P(ReplacementTargets, AreWrittenWholeWhereTheyStandOrRefusedWithTheirReason) {
    const test::TargetKind& kind = GetParam();
    if (!test::Runnable(kind)) GTEST_SKIP() << "needs root";
    test::TargetCase c(kind, "a program");
    const Written w =
        test::TargetCase::AsNobody(kind) ? WriteAsNobody(c.Target.Path, c.Input) : WriteThrough(c.Target.Path, c.Input);
    const std::string reason = kind.Reason.empty() ? RefusalReason(Refusal::InputFile) : kind.Reason;
    if (kind.Outcome == test::TargetOutcome::Refused) {
        EXPECT_EQ(w.Reason, reason);
    }
    test::CheckTarget(kind, c, w.Ok, [](const std::string& text) { return text == Content; });
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReplacementTargets, testing::ValuesIn(test::TargetKinds()), test::KindName);

TEST(OutputTarget, EveryFileOfTheRunIsRefusedForItsOwnReasonUnderAnyOfItsNames) {
    test::TempDir dir;
    const std::string input = dir.Write("prog.exe", {'M', 'Z'});
    const std::string working = dir.Write(".winsys-abcdef", {'w'});
    const std::string listing = dir.Write("proj.alf", {'l'});
    const std::string project = dir.Write("proj.opj", {'p'});
    std::filesystem::create_directory(dir.Path() / "sub");
    std::filesystem::create_symlink("proj.opj", dir.Path() / "link.opj");
    ProtectedFiles guarded;
    const int fd = ::open(input.c_str(), O_RDONLY);
    guarded.AddDescriptor(fd, Refusal::InputFile);
    guarded.AddPath(working, Refusal::WorkingFile);
    guarded.AddPath(listing, Refusal::ProjectListing);
    guarded.AddPath(project, Refusal::ProjectFile);
    const std::pair<std::string, Refusal> cases[] = {
        {input, Refusal::InputFile},
        {(dir.Path() / "sub" / ".." / "prog.exe").string(), Refusal::InputFile},
        {working, Refusal::WorkingFile},
        {listing, Refusal::ProjectListing},
        {(dir.Path() / "link.opj").string(), Refusal::ProjectFile},
        {(dir.Path() / "other.alf").string(), Refusal::None},
    };
    for (const auto& [path, why] : cases) {
        TargetProblem problem;
        EXPECT_EQ(ResolveOutputTarget(path, guarded, problem).has_value(), why == Refusal::None) << path;
        EXPECT_EQ(problem.Refused, why) << path;
    }
    EXPECT_EQ(std::string(RefusalReason(Refusal::WorkingFile)), "It is the working file of the listing");
    guarded.Allow(Refusal::ProjectFile);
    TargetProblem problem;
    EXPECT_TRUE(ResolveOutputTarget(project, guarded, problem).has_value());
    ::close(fd);
}

// A write that fails (here where a test says the disk is full), a file that is never committed,
// a commit after a failure: the old file stays whole and nothing is left beside it.
TEST(OutputTarget, AReplacementThatDoesNotCompleteLeavesTheOldFileAndNothingBeside) {
    test::TempDir dir;
    const std::string path = dir.Write("out.alf", {'o', 'l', 'd'});
    const std::string big(100000, 'x');
    struct Case {
        const char* What;
        std::uint64_t Limit;
        bool Commit;
        int Error;
    };
    const Case cases[] = {
        {"full at the first byte", 0, true, ENOSPC},
        {"full in the middle", 4096, true, ENOSPC},
        {"not committed", UINT64_MAX, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        {
            ReplacementFile file(nullptr, c.Limit);
            TargetProblem problem;
            ASSERT_TRUE(file.Create(path, problem));
            EXPECT_EQ(file.WriteAt(big.data(), big.size(), 0), c.Error == 0);
            if (c.Commit) {
                EXPECT_FALSE(file.Commit());
            }
            EXPECT_EQ(file.Error(), c.Error);
        }
        EXPECT_EQ(test::ReadFileText(path), "old");
        EXPECT_EQ(dir.HiddenFiles(), std::vector<std::string>{});
    }
}

// Its short temporary name lets a file of the longest name the folder takes be replaced, and the
// name is registered for the ending signals until the file takes its place.
TEST(OutputTarget, TheReplacementHasAShortRegisteredNameUntilItTakesItsPlace) {
    test::TempDir dir;
    const std::string path = dir.Write(std::string(255, 'n'), {'o'});
    ReplacementFile file;
    TargetProblem problem;
    ASSERT_TRUE(file.Create(path, problem));
    const std::vector<std::string> hidden = dir.HiddenFiles();
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].size(), std::string(TemporaryFileName).size());
    ASSERT_TRUE(file.WriteAt("new", 3, 0));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(test::ReadFileText(path), "new");
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

TEST(OutputTarget, ANewFileGetsTheModeTheUmaskLeaves) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        const mode_t previous = ::umask(mask);
        EXPECT_EQ(NewFileMode(), 0666 & ~mask);
        ::umask(previous);
    }
}

} // namespace
} // namespace zorbix
