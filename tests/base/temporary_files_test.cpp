// The one signal policy: every signal that ends the program removes the temporary files still
// registered, leaves those given up alone, and ends the program by that signal.
#include "base/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace zorbix {
namespace {

TEST(TemporaryFiles, EveryEndingSignalRemovesTheRegisteredFilesOnly) {
    test::TempDir dir;
    const std::string kept = (dir.Path() / "kept").string();
    for (int sig : EndingSignals) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            RemoveTemporaryFilesOnEndingSignals();
            std::string first = (dir.Path() / ".first-XXXXXX").string();
            std::string second = (dir.Path() / ".second-XXXXXX").string();
            std::string given = (dir.Path() / ".given-XXXXXX").string();
            int slots[3] = {-1, -1, -1};
            if (CreateTemporaryFile(first, slots[0]) < 0 || CreateTemporaryFile(second, slots[1]) < 0 ||
                CreateTemporaryFile(given, slots[2]) < 0)
                ::_exit(3);
            // The last one is given a name of its own, as a finished listing is.
            if (::rename(given.c_str(), kept.c_str()) != 0) ::_exit(4);
            UnregisterTemporaryFile(slots[2]);
            if (::write(ready[1], "r", 1) != 1) ::_exit(5);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(dir.HiddenFiles().size(), 2u);
        ::kill(child, sig);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(dir.HiddenFiles().empty()) << sig;
        EXPECT_TRUE(std::filesystem::exists(kept)) << sig;
        std::filesystem::remove(kept);
    }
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
