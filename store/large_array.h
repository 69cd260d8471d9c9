// A growable array of plain values for the cells of a column: their bytes
// and their end offsets.
//
// What std::vector offers where a column needs it, with two differences:
// new elements are left uninitialised (the column writes them at once), and
// an array of memory::kLargeBlock bytes and more lives in a block of the
// block cache and grows through it (memory::growBlock): into a kept block
// if one holds the new size, else by the system moving its pages, so a
// column that grows by appends is neither copied at every doubling nor
// given fresh pages for the cells it already has. The whole block is the
// array's capacity, rounding included. Smaller arrays come from the
// ordinary heap.
//
// Every change that can fail (a growth throws std::bad_alloc) leaves the
// array as it was; shrinking never allocates. Copies are independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "store/block_cache.h"

template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T>, "the values are copied as bytes");

  public:
    LargeArray() = default;
    LargeArray(const LargeArray& other) {
        if (other.size_ > 0) {
            take(other.size_);
            std::memcpy(data_, other.data_, other.size_ * sizeof(T));
            size_ = other.size_;
        }
    }
    LargeArray(LargeArray&& other) noexcept { swap(other); }
    LargeArray& operator=(LargeArray other) noexcept {
        swap(other);
        return *this;
    }
    ~LargeArray() { release(data_, capacity_); }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    // Room for `n` values in all, so that growing to them allocates nothing.
    void reserve(std::size_t n) {
        if (n > capacity_) {
            regrow(n);
        }
    }
    // `n` values: the first ones kept, new ones uninitialised.
    void resize(std::size_t n) {
        if (n > capacity_) {
            regrow(n > 2 * capacity_ ? n : 2 * capacity_);
        }
        size_ = n;
    }
    void push_back(T value) {
        if (size_ == capacity_) {
            regrow(capacity_ == 0 ? 8 : 2 * capacity_);
        }
        data_[size_++] = value;
    }
    // Room for `n` more values without growing.
    bool hasRoomFor(std::size_t n) const { return n <= capacity_ - size_; }
    // `n` more values at the end, uninitialised, for the caller to write;
    // returns where they begin. Precondition: hasRoomFor(n).
    T* extendInRoom(std::size_t n) {
        T* at = data_ + size_;
        size_ += n;
        return at;
    }
    // Appends `n` values copied from `from` (not a part of this array).
    void append(const T* from, std::size_t n) {
        std::size_t at = size_;
        resize(size_ + n);
        if (n > 0) {
            std::memcpy(data_ + at, from, n * sizeof(T));
        }
    }
    // Removes values first..last-1; those behind them move up.
    void erase(std::size_t first, std::size_t last) {
        std::memmove(data_ + first, data_ + last, (size_ - last) * sizeof(T));
        size_ -= last - first;
    }
    void clear() { size_ = 0; }
    // Gives the memory back: no values and no capacity.
    void releaseAll() { LargeArray().swap(*this); }

    void swap(LargeArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

  private:
    static std::size_t bytesFor(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        return n * sizeof(T);
    }

    // Room for at least `n` values in an empty array.
    void take(std::size_t n) {
        std::size_t bytes = bytesFor(n);
        if (bytes < memory::kLargeBlock) {
            data_ = static_cast<T*>(::operator new(bytes));
            capacity_ = n;
        } else {
            data_ = static_cast<T*>(memory::takeBlock(bytes));
            capacity_ = memory::blockSize(bytes) / sizeof(T);
        }
    }

    static void release(T* data, std::size_t capacity) noexcept {
        if (data == nullptr) {
            return;
        }
        std::size_t bytes = capacity * sizeof(T);
        if (bytes < memory::kLargeBlock) {
            ::operator delete(data);
        } else {
            memory::giveBlock(data, bytes);
        }
    }

    // Room for at least `n` (> capacity_) values, the values kept.
    void regrow(std::size_t n) {
        std::size_t bytes = bytesFor(n);
        std::size_t had = capacity_ * sizeof(T);
        if (had >= memory::kLargeBlock) {
            data_ = static_cast<T*>(memory::growBlock(data_, had, size_ * sizeof(T), bytes));
            capacity_ = memory::blockSize(bytes) / sizeof(T);
            return;
        }
        LargeArray grown;
        grown.take(n);
        if (size_ > 0) {
            std::memcpy(grown.data_, data_, size_ * sizeof(T));
        }
        grown.size_ = size_;
        swap(grown);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
