#pragma once
// Memory for the large buffers of a load (the line arrays, the file buffer, the text on its way
// to the working file): blocks of a megabyte or more come straight from the system as zero
// pages, aligned to and marked for huge pages, so that filling them takes a page fault every
// 2 MB rather than every 4 KB; smaller ones come from calloc. Either way the block starts zeroed.
#include <cstddef>
#include <new>

namespace zorbix {

// Room for count elements of size bytes, as calloc gives it; null when the memory cannot be had.
void* AllocateBulk(std::size_t count, std::size_t size);
void FreeBulk(void* p, std::size_t bytes);

// For vectors that are filled after they grow (text buffers): big blocks from AllocateBulk, and
// elements that resize leaves as they are instead of writing zeros over memory about to be
// overwritten.
template <class T>
struct BulkAllocator {
    using value_type = T;
    BulkAllocator() = default;
    template <class U>
    BulkAllocator(const BulkAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        void* p = AllocateBulk(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeBulk(p, n * sizeof(T)); }

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }
    template <class U>
    bool operator==(const BulkAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace zorbix
