// A program that a signal ends leaves no working file behind, and still ends by that signal.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "base/temporary_files.h"
#include "listing/listing_store.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

TEST(WorkingFileSignals, AnEndingSignalRemovesTheWorkingFileAndEndsTheProgramByTheSignal) {
    test::TempDir dir;
    for (int sig : EndingSignals) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            const struct rlimit none = {0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            RemoveTemporaryFilesOnEndingSignals();
            auto s = std::make_unique<ListingStore>();
            test::ScriptedHost host;
            if (!AllocateLineArrays(*s, host, 0) || !CreateWorkingFile(*s, {dir.Path().string()})) ::_exit(3);
            WriteLine(*s, "a line");
            const std::string& path = s->WorkingFile.Path();
            if (::write(pipeFds[1], path.c_str(), path.size()) < 0) ::_exit(4);
            ::close(pipeFds[1]);
            for (;;)
                ::pause();
        }
        ::close(pipeFds[1]);
        char path[4096] = {};
        ASSERT_GT(::read(pipeFds[0], path, sizeof path - 1), 0);
        ::close(pipeFds[0]);
        EXPECT_TRUE(std::filesystem::exists(path));
        ::kill(child, sig);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    EXPECT_TRUE(dir.HiddenFiles().empty());
}

} // namespace
} // namespace zorbix
