#include "base/file_region.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace zorbix {

namespace {

// The mappings the handler answers for, in fixed slots so that it reads them without a lock.
// A slot's End is set last and cleared first: the handler never sees half of one.
struct MappedSlot {
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};
    std::atomic<bool> Lost{false};
};

constexpr int Slots = 8;
MappedSlot Mappings[Slots];
std::mutex SlotsLock; // for taking and giving back slots, never in the handler
struct sigaction PreviousBusAction {};
std::uintptr_t PageSize = 4096;

void OnBusError(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // Only a fault has an address: a SIGBUS sent by kill carries a sender in its place.
    const bool fault = info->si_code > 0;
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MappedSlot& slot : Mappings) {
        if (!fault) break;
        const std::uintptr_t end = slot.End.load();
        const std::uintptr_t begin = slot.Begin.load();
        if (end == 0 || at < begin || at >= end) continue;
        // The file lost this page and every one after it: zeros take their place, and the read
        // that faulted is made again on them.
        const std::uintptr_t page = at & ~(PageSize - 1);
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        slot.Lost.store(true);
        errno = savedErrno;
        return;
    }
    // Not a mapping of ours: as before this handler.
    if (PreviousBusAction.sa_flags & SA_SIGINFO) {
        PreviousBusAction.sa_sigaction(sig, info, context);
    } else if (PreviousBusAction.sa_handler != SIG_DFL && PreviousBusAction.sa_handler != SIG_IGN) {
        PreviousBusAction.sa_handler(sig);
    } else if (fault || PreviousBusAction.sa_handler == SIG_DFL) {
        // A fault comes again as the handler returns, a sent signal is sent again, and either
        // ends the program as it would have (a fault cannot be ignored).
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGBUS, &fallback, nullptr);
        if (!fault) ::raise(sig);
    }
    errno = savedErrno;
}

void InstallBusHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        if (const long page = ::sysconf(_SC_PAGESIZE); page > 0) PageSize = static_cast<std::uintptr_t>(page);
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &PreviousBusAction);
    });
}

int TakeSlot(void* mapping, std::size_t length) {
    std::lock_guard<std::mutex> lock(SlotsLock);
    for (int i = 0; i < Slots; ++i) {
        MappedSlot& slot = Mappings[i];
        if (slot.End.load() != 0) continue;
        slot.Lost.store(false);
        slot.Begin.store(reinterpret_cast<std::uintptr_t>(mapping));
        slot.End.store(reinterpret_cast<std::uintptr_t>(mapping) + length);
        return i;
    }
    return -1;
}

void GiveBackSlot(int i) {
    std::lock_guard<std::mutex> lock(SlotsLock);
    Mappings[i].End.store(0);
    Mappings[i].Begin.store(0);
}

} // namespace

FileRegion& FileRegion::operator=(FileRegion&& other) noexcept {
    if (this == &other) return *this;
    Reset();
    Data_ = std::exchange(other.Data_, nullptr);
    Size_ = std::exchange(other.Size_, 0);
    Mapping_ = std::exchange(other.Mapping_, nullptr);
    MappingLength_ = std::exchange(other.MappingLength_, 0);
    Slot_ = std::exchange(other.Slot_, -1);
    Copy_ = std::move(other.Copy_);
    ReadShort_ = std::exchange(other.ReadShort_, false);
    return *this;
}

bool FileRegion::Open(int fd, std::uint64_t offset, std::uint64_t length, bool readInstead) {
    Reset();
    if (length == 0) return true;
    if (length > SIZE_MAX - PageSize) return false;
    return (!readInstead && Map(fd, offset, length)) || Read(fd, offset, length);
}

bool FileRegion::Map(int fd, std::uint64_t offset, std::uint64_t length) {
    InstallBusHandler();
    const std::uint64_t start = offset & ~std::uint64_t{PageSize - 1};
    const auto pad = static_cast<std::size_t>(offset - start);
    const std::size_t mapped = (pad + static_cast<std::size_t>(length) + PageSize - 1) & ~(PageSize - 1);
    void* p = ::mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (p == MAP_FAILED) return false;
    // Without a slot a lost page would end the program: read instead.
    const int slot = TakeSlot(p, mapped);
    if (slot < 0) {
        ::munmap(p, mapped);
        return false;
    }
    Mapping_ = p;
    MappingLength_ = mapped;
    Slot_ = slot;
    Data_ = static_cast<const std::uint8_t*>(p) + pad;
    Size_ = static_cast<std::size_t>(length);
    return true;
}

bool FileRegion::Read(int fd, std::uint64_t offset, std::uint64_t length) {
    if (!Copy_.Reset(static_cast<std::size_t>(length))) return false;
    std::size_t got = 0;
    while (got < Copy_.size()) {
        const ssize_t n = ::pread(fd, Copy_.data() + got, Copy_.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ReadShort_ = got < Copy_.size();
    Data_ = Copy_.data();
    Size_ = got;
    return true;
}

bool FileRegion::Lost() const { return ReadShort_ || (Slot_ >= 0 && Mappings[Slot_].Lost.load()); }

void FileRegion::Reset() {
    if (Slot_ >= 0) {
        GiveBackSlot(Slot_);
        ::munmap(Mapping_, MappingLength_);
    }
    Slot_ = -1;
    Mapping_ = nullptr;
    MappingLength_ = 0;
    Copy_ = {};
    ReadShort_ = false;
    Data_ = nullptr;
    Size_ = 0;
}

} // namespace zorbix
