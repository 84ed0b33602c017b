// The program window whose display goes away (the X server ends): Qt ends the program through
// exit(), which takes the working file with it, as an ending signal would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace zorbix {
namespace {

// Waits up to seconds for pid to end; its wait status, or -1 when it did not.
int WaitFor(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

TEST(DisplayLoss, TheProgramEndsWithoutLeavingItsWorkingFile) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb (Debian xvfb)";
    test::TempDir dir;
    const std::string program = (dir.Path() / "hello.exe").string();
    std::filesystem::copy_file(std::string(ZORBIX_SOURCE_DIR) + "/samples/hello.exe", program);
    int shown[2];
    ASSERT_EQ(::pipe(shown), 0);
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(shown[0]);
        const std::string fd = std::to_string(shown[1]);
        ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", nullptr);
        ::_exit(127);
    }
    ::close(shown[1]);
    std::string display;
    char c = 0;
    while (::read(shown[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(shown[0]);
    if (display.empty()) {
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const pid_t window = ::fork();
    if (window == 0) {
        ::setenv("DISPLAY", (":" + display).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
        ::freopen("/dev/null", "w", stderr);
        ::execl(ZORBIX_PROGRAM_PATH, ZORBIX_PROGRAM_PATH, program.c_str(), nullptr);
        ::_exit(127);
    }
    bool listed = false;
    for (int i = 0; i < 1000 && !listed; ++i) {
        listed = !dir.HiddenFiles().empty();
        if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(listed) << "no working file appeared";
    // Loaded and idle, then the display goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(server, SIGTERM);
    EXPECT_NE(WaitFor(server, 10), -1);
    const int status = WaitFor(window, 10);
    if (status == -1) {
        ::kill(window, SIGKILL);
        ::waitpid(window, nullptr, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_TRUE(dir.HiddenFiles().empty()) << testing::PrintToString(dir.HiddenFiles());
}

} // namespace
} // namespace zorbix
