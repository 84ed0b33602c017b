#pragma once
// A fixed-size array of zeroed elements whose memory comes from calloc. The system hands out
// large blocks as untouched zero pages, so an array sized for the longest listing a walk may make
// costs memory and time only for the pages the listing reaches, where a vector would write every
// element first.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace zorbix {

template <class T> class ZeroedArray {
    static_assert(std::is_trivial_v<T>, "zeroed memory must be a valid value of T");

public:
    ZeroedArray() = default;

    // Replaces the elements with count zero ones. False, and empty, when the memory cannot be had.
    bool Reset(std::size_t count) {
        Data_.reset(count == 0 ? nullptr : static_cast<T*>(std::calloc(count, sizeof(T))));
        Size_ = Data_ ? count : 0;
        return Data_ || count == 0;
    }

    T& operator[](std::size_t i) { return Data_.get()[i]; }
    const T& operator[](std::size_t i) const { return Data_.get()[i]; }
    T* data() { return Data_.get(); }
    const T* data() const { return Data_.get(); }
    std::size_t size() const { return Size_; }
    bool empty() const { return Size_ == 0; }
    T* begin() { return Data_.get(); }
    T* end() { return Data_.get() + Size_; }
    const T* begin() const { return Data_.get(); }
    const T* end() const { return Data_.get() + Size_; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T[], Free> Data_;
    std::size_t Size_ = 0;
};

} // namespace zorbix
