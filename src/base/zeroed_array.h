#pragma once
// A fixed-size array of zeroed elements. Its memory comes from AllocateBulk: the system hands out
// large blocks as untouched zero pages, so an array sized for the longest listing a walk may make
// costs memory and time only for the pages the listing reaches, where a vector would write every
// element first.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "base/bulk_memory.h"

namespace zorbix {

template <class T>
class ZeroedArray {
    static_assert(std::is_trivial_v<T>, "zeroed memory must be a valid value of T");

  public:
    ZeroedArray() = default;
    ZeroedArray(ZeroedArray&& other) noexcept
        : Data_(std::exchange(other.Data_, nullptr)), Size_(std::exchange(other.Size_, 0)) {}
    ZeroedArray& operator=(ZeroedArray&& other) noexcept {
        if (this != &other) {
            FreeBulk(Data_, Size_ * sizeof(T));
            Data_ = std::exchange(other.Data_, nullptr);
            Size_ = std::exchange(other.Size_, 0);
        }
        return *this;
    }
    ~ZeroedArray() { FreeBulk(Data_, Size_ * sizeof(T)); }

    // Replaces the elements with count zero ones. False, and empty, when the memory cannot be had.
    bool Reset(std::size_t count) {
        *this = ZeroedArray{};
        if (count == 0) return true;
        Data_ = static_cast<T*>(AllocateBulk(count, sizeof(T)));
        Size_ = Data_ ? count : 0;
        return Data_ != nullptr;
    }

    T& operator[](std::size_t i) { return Data_[i]; }
    const T& operator[](std::size_t i) const { return Data_[i]; }
    T* data() { return Data_; }
    const T* data() const { return Data_; }
    std::size_t size() const { return Size_; }
    bool empty() const { return Size_ == 0; }
    T* begin() { return Data_; }
    T* end() { return Data_ + Size_; }
    const T* begin() const { return Data_; }
    const T* end() const { return Data_ + Size_; }

  private:
    T* Data_ = nullptr;
    std::size_t Size_ = 0;
};

} // namespace zorbix
