// The one signal policy: every signal that ends the program removes the temporary files still
// registered, leaves those given up alone, and ends the program by that signal; so does the exit.
// A signal the program was started with ignored stays ignored.
#include "base/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace zorbix {
namespace {

// A child with two registered files and one given a name of its own, ended by end once it is
// ready, or else let go to run inChild; its wait status.
int ChildWithTemporaryFiles(const test::TempDir& dir, const std::function<void()>& before,
                            const std::function<void(pid_t)>& end, const std::function<void()>& inChild) {
    const std::string kept = (dir.Path() / "kept").string();
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        const struct rlimit none = {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        if (before) before();
        RemoveTemporaryFilesOnEndingSignals();
        std::string first = (dir.Path() / ".first-XXXXXX").string();
        std::string second, given;
        int slots[3] = {-1, -1, -1};
        if (CreateTemporaryFile(first, slots[0]) < 0 ||
            CreateTemporaryFileIn(dir.Path().string(), second, slots[1]) < 0 ||
            CreateTemporaryFileIn(dir.Path().string(), given, slots[2]) < 0)
            ::_exit(3);
        // The last one is given a name of its own, as a finished listing is.
        if (::rename(given.c_str(), kept.c_str()) != 0) ::_exit(4);
        UnregisterTemporaryFile(slots[2]);
        if (::write(ready[1], "r", 1) != 1) ::_exit(5);
        char c = 0;
        if (::read(go[0], &c, 1) != 1) ::_exit(6);
        if (inChild) inChild();
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    ::close(go[0]);
    char c = 0;
    const bool isReady = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    EXPECT_TRUE(isReady);
    EXPECT_EQ(dir.HiddenFiles().size(), 2u);
    // Ended from outside, or let go to end itself.
    if (end)
        end(child);
    else if (::write(go[1], "g", 1) != 1)
        ADD_FAILURE() << "the child is gone";
    ::close(go[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(std::filesystem::exists(kept));
    std::filesystem::remove(kept);
    return status;
}

TEST(TemporaryFiles, EveryEndingSignalRemovesTheRegisteredFilesOnlyAndEndsTheProgram) {
    test::TempDir dir;
    const std::vector<int> signals = AllEndingSignals();
    ASSERT_GT(signals.size(), std::size(EndingSignals)); // the real-time signals too
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        const int status = ChildWithTemporaryFiles(dir, {}, [sig](pid_t child) { ::kill(child, sig); }, {});
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(dir.HiddenFiles().empty());
    }
}

// The exit (the end of main, Qt's on a lost display) and an abort (std::terminate) remove them as
// well.
TEST(TemporaryFiles, TheExitAndAnAbortRemoveTheRegisteredFiles) {
    test::TempDir dir;
    const std::pair<std::function<void()>, int> ends[] = {
        {[] { std::exit(7); }, 7},
        {[] { std::abort(); }, 128 + SIGABRT},
    };
    for (const auto& [end, expected] : ends) {
        const int status = ChildWithTemporaryFiles(dir, {}, {}, end);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), expected);
        EXPECT_TRUE(dir.HiddenFiles().empty());
    }
}

// A signal taken by one thread while others are making and removing their files: a file whose
// creation was under way is registered before the removal, so none is left.
TEST(TemporaryFiles, ASignalWhileOtherThreadsCreateFilesLeavesNone) {
    test::TempDir dir;
    const std::string folder = dir.Path().string();
    for (int round = 0; round < 20; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            RemoveTemporaryFilesOnEndingSignals();
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&folder] {
                    for (;;) {
                        std::string path;
                        int slot = -1;
                        const int fd = CreateTemporaryFileIn(folder, path, slot);
                        if (fd < 0) return; // refused once the removal has begun
                        ::close(fd);
                        ::unlink(path.c_str());
                        UnregisterTemporaryFile(slot);
                    }
                });
            if (::write(ready[1], "r", 1) != 1) ::_exit(5);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::usleep(2000);
        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        ASSERT_EQ(dir.HiddenFiles(), std::vector<std::string>{}) << "round " << round;
    }
}

// Started with SIGHUP ignored (as nohup starts a program), the program goes on through it.
TEST(TemporaryFiles, ASignalIgnoredAtTheStartStaysIgnored) {
    test::TempDir dir;
    const int status = ChildWithTemporaryFiles(
        dir, [] { ::signal(SIGHUP, SIG_IGN); },
        [&dir](pid_t child) {
            ::kill(child, SIGHUP);
            ::usleep(50000);
            EXPECT_EQ(dir.HiddenFiles().size(), 2u) << "the ignored signal ended the program";
            ::kill(child, SIGTERM);
        },
        {});
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

TEST(TemporaryFiles, AFileIsCreatedExclusivelyAndErrnoTellsWhyNot) {
    test::TempDir dir;
    std::string pattern = (dir.Path() / ".file-XXXXXX").string();
    int slot = -1;
    const int fd = CreateTemporaryFile(pattern, slot);
    ASSERT_GE(fd, 0);
    EXPECT_GE(slot, 0);
    EXPECT_NE(pattern.find(".file-"), std::string::npos);
    EXPECT_EQ(pattern.find("XXXXXX"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(pattern));
    ::close(fd);
    ::unlink(pattern.c_str());
    UnregisterTemporaryFile(slot);
    std::string missing = (dir.Path() / "missing" / ".file-XXXXXX").string();
    EXPECT_LT(CreateTemporaryFile(missing, slot), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(slot, -1);
}

} // namespace
} // namespace zorbix
