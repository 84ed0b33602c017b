#pragma once
// Runs the batch tool as a child process with its stdout on a descriptor of the test's choice,
// for the ways out that a shell redirection cannot stand in for (pipes, signals, limits).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zorbix::test {

// Starts the tool with args and out as its stdout; stderr goes to errPath. inChild runs in the
// child just before the tool starts (limits, signal dispositions).
inline pid_t SpawnTool(const std::vector<std::string>& args, int out, const std::string& errPath,
                       const std::function<void()>& inChild = {}) {
    std::vector<char*> argv{const_cast<char*>(ZORBIX_DASM_PATH)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    if (inChild) inChild();
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// For inChild: a signal that dumps core leaves no core file.
inline void NoCoreFiles() {
    const struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

// The child's exit status, or 128 + the signal that ended it.
inline int WaitTool(pid_t pid) {
    int raw = 0;
    if (::waitpid(pid, &raw, 0) != pid) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

inline std::string ReadAll(int fd) {
    std::string text;
    char block[1 << 16];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(block, static_cast<std::size_t>(n));
    }
    return text;
}

// Reads the FIFO open as fd (opened O_NONBLOCK before the child, as a reader already waiting)
// until the child pid closes its end or ends; status gets the child's as WaitTool gives it.
inline std::string ReadFifoFrom(int fd, pid_t pid, int& status) {
    std::string text;
    char block[1 << 16];
    status = -1;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) == 0) {
            // Nothing yet: a child that ended without opening the FIFO never will.
            int raw = 0;
            if (::waitpid(pid, &raw, WNOHANG) == pid) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                return text;
            }
            continue;
        }
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n > 0) {
            text.append(block, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    status = WaitTool(pid);
    return text;
}

} // namespace zorbix::test
