#include "base/temporary_files.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zorbix {

namespace {

constexpr int Slots = 64;
constexpr std::size_t PathRoom = 4096;

// A slot is taken by one thread (Taken), filled, then made Live. Its Version is odd while the
// path is written: a handler that reads a path around a change of owner does not trust it.
enum SlotState : int { Free, Taken, Live };

struct Slot {
    std::atomic<int> State{Free};
    std::atomic<unsigned> Version{0};
    char Path[PathRoom] = {};
};

Slot Registry[Slots];

// Creations under way, and the removal begun: a handler on another thread first says it has
// begun, then waits for the creations under way, so that a file mkstemp made while the signal
// came is registered before the removal, and none begun after it is made. The creating thread
// holds the ending signals off meanwhile and allocates nothing, so it finishes while a handler
// waits. (Both sequentially consistent: a creation sees the removal begun, or the removal sees it.)
std::atomic<int> Creating{0};
std::atomic<bool> Ending{false};

int Register(const std::string& path) {
    if (path.size() >= PathRoom) return -1;
    for (int i = 0; i < Slots; ++i) {
        Slot& slot = Registry[i];
        int expected = Free;
        if (!slot.State.compare_exchange_strong(expected, Taken)) continue;
        slot.Version.fetch_add(1);
        std::memcpy(slot.Path, path.c_str(), path.size() + 1);
        slot.Version.fetch_add(1);
        slot.State.store(Live);
        return i;
    }
    return -1;
}

// Only async-signal-safe calls: it runs in the handler and at the exit.
void RemoveRegisteredFiles() {
    Ending.store(true);
    while (Creating.load() != 0) {
    }
    char path[PathRoom];
    for (Slot& slot : Registry) {
        if (slot.State.load() != Live) continue;
        const unsigned before = slot.Version.load();
        std::memcpy(path, slot.Path, PathRoom);
        path[PathRoom - 1] = 0;
        if ((before & 1) == 0 && slot.Version.load() == before && slot.State.load() == Live) ::unlink(path);
    }
}

void RemoveAndReraise(int sig) {
    RemoveRegisteredFiles();
    // Blocked while its handler runs, the signal arrives again as the handler returns, and now
    // ends the program.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

sigset_t EndingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : AllEndingSignals())
        sigaddset(&set, sig);
    return set;
}

} // namespace

std::vector<int> AllEndingSignals() {
    std::vector<int> all(std::begin(EndingSignals), std::end(EndingSignals));
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        all.push_back(sig);
    return all;
}

int CreateTemporaryFile(std::string& pattern, int& slot) {
    // Absolute, so that a change of the current directory cannot send the removal elsewhere; made
    // here, before the signals are held off, as it allocates.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(pattern, ec);
    std::string path = ec ? pattern : absolute.string();
    const sigset_t ending = EndingSignalSet();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &ending, &previous);
    Creating.fetch_add(1);
    const bool removing = Ending.load();
    const int fd = removing ? -1 : ::mkstemp(path.data());
    const int error = removing ? EINTR : errno;
    slot = fd >= 0 ? Register(path) : -1;
    Creating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The name mkstemp chose is the pattern's last six characters.
    if (fd >= 0 && pattern.size() >= 6) pattern.replace(pattern.size() - 6, 6, path, path.size() - 6, 6);
    errno = error;
    return fd;
}

int CreateTemporaryFileIn(const std::string& folder, std::string& path, int& slot) {
    path = (std::filesystem::path(folder.empty() ? "." : folder) / TemporaryFileName).string();
    return CreateTemporaryFile(path, slot);
}

void UnregisterTemporaryFile(int slot) {
    if (slot >= 0 && slot < Slots) Registry[slot].State.store(Free);
}

void RemoveTemporaryFilesOnEndingSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = RemoveAndReraise;
    // The other ending signals wait while one's handler removes the files.
    action.sa_mask = EndingSignalSet();
    for (int sig : AllEndingSignals()) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_DFL && (now.sa_flags & SA_SIGINFO) == 0)
            sigaction(sig, &action, nullptr);
    }
    // exit() from anywhere: the end of main, and Qt's when the display connection is lost.
    std::atexit(RemoveRegisteredFiles);
}

} // namespace zorbix
