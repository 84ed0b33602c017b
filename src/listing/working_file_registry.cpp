/*
 * Holds up to four file paths in static storage, so that the signal handler can unlink them
 * without allocating or locking. Unregistering only clears the slot's flag; the file itself stays
 * on disk.
 */
#include "listing/working_file_registry.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace zorbix {

namespace {

constexpr int Slots = 4;
constexpr std::size_t PathRoom = 4096;

struct Slot {
    std::atomic<bool> Used{false}; // set only after Path is complete
    char Path[PathRoom] = {};
};

Slot Registry[Slots];

void UnlinkAndReraise(int sig) {
    UnlinkRegisteredWorkingFiles();
    // The default action must be back before the raise, or the handler would run again. The signal
    // is blocked while its handler runs, so the raised one takes effect on return.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

int RegisterWorkingFile(const std::string& path) {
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

void UnregisterWorkingFile(int slot) {
    if (slot >= 0 && slot < Slots) Registry[slot].Used.store(false);
}

void UnlinkRegisteredWorkingFiles() {
    for (Slot& slot : Registry)
        if (slot.Used.load()) ::unlink(slot.Path);
}

void RemoveWorkingFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = UnlinkAndReraise;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
} // namespace zorbix
