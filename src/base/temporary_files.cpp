#include "base/temporary_files.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zorbix {

namespace {

constexpr int Slots = 16;
constexpr std::size_t PathRoom = 4096;

struct Slot {
    std::atomic<bool> Used{false}; // set only after Path is complete
    char Path[PathRoom] = {};
};

Slot Registry[Slots];

int Register(const std::string& path) {
    if (path.size() >= PathRoom) return -1;
    for (int i = 0; i < Slots; ++i) {
        Slot& slot = Registry[i];
        if (slot.Used.load()) continue;
        std::memcpy(slot.Path, path.c_str(), path.size() + 1);
        slot.Used.store(true);
        return i;
    }
    return -1;
}

void RemoveAndReraise(int sig) {
    for (Slot& slot : Registry)
        if (slot.Used.load()) ::unlink(slot.Path);
    // Blocked while its handler runs, the signal arrives again as the handler returns, and now
    // ends the program.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

sigset_t EndingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : EndingSignals)
        sigaddset(&set, sig);
    return set;
}

} // namespace

int CreateTemporaryFile(std::string& pattern, int& slot) {
    const sigset_t ending = EndingSignalSet();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &ending, &previous);
    const int fd = ::mkstemp(pattern.data());
    const int error = errno;
    slot = fd >= 0 ? Register(pattern) : -1;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return fd;
}

void UnregisterTemporaryFile(int slot) {
    if (slot >= 0 && slot < Slots) Registry[slot].Used.store(false);
}

void RemoveTemporaryFilesOnEndingSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveAndReraise;
    // The other ending signals wait while one's handler removes the files.
    action.sa_mask = EndingSignalSet();
    for (int sig : EndingSignals)
        sigaction(sig, &action, nullptr);
}

} // namespace zorbix
