#include "base/bulk_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace zorbix {

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
#ifdef __SANITIZE_ADDRESS__
// Under the address sanitizer every block comes from calloc, which it guards at both ends.
constexpr std::size_t BulkFrom = SIZE_MAX;
#else
constexpr std::size_t BulkFrom = std::size_t{1} << 20;
#endif

std::size_t MappedSize(std::size_t bytes) { return (bytes + HugePage - 1) & ~(HugePage - 1); }

} // namespace

void* AllocateBulk(std::size_t count, std::size_t elementSize) {
    if (elementSize != 0 && count > SIZE_MAX / elementSize) return nullptr;
    const std::size_t bytes = count * elementSize;
    if (bytes < BulkFrom) return std::calloc(bytes == 0 ? 1 : bytes, 1);
    const std::size_t size = MappedSize(bytes);
    if (size < bytes || size + HugePage < size) return nullptr;
    // Mapped a huge page longer than asked, then cut to an aligned start: a huge page can only
    // back an aligned 2 MB of the mapping.
    void* raw = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    ::munmap(reinterpret_cast<void*>(aligned + size), start + HugePage - aligned);
    void* p = reinterpret_cast<void*>(aligned);
    // Only a hint: where the system gives no huge pages the block works with small ones.
    ::madvise(p, size, MADV_HUGEPAGE);
    return p;
}

void FreeBulk(void* p, std::size_t bytes) {
    if (!p) return;
    if (bytes < BulkFrom)
        std::free(p);
    else
        ::munmap(p, MappedSize(bytes));
}

} // namespace zorbix
