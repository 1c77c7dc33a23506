// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

namespace marrowvale_dat::file_type::motion_table {

// One animation of a motion record: 16 bytes in the file.
struct AnimEntry {
    std::uint32_t anim_id{};
    std::int32_t start_frame{};
    std::int32_t end_frame{};
    float fps{};

    friend bool operator==(const AnimEntry&, const AnimEntry&) = default;
};

// A record's animations: a growable array that holds one entry in place and more on the heap, at
// exactly the size reserved for them. Most records have one animation or none, so a table's
// records then cost no allocation each. It reads like a std::vector of AnimEntry (size, empty,
// indexing, at, front, back, iteration, push_back, reserve, resize, equality), in the same 24
// bytes.
class AnimArray {
public:
    using value_type = AnimEntry;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = AnimEntry&;
    using const_reference = const AnimEntry&;
    using iterator = AnimEntry*;
    using const_iterator = const AnimEntry*;

    AnimArray() noexcept : one_{} {}
    AnimArray(std::initializer_list<AnimEntry> entries) : AnimArray() {
        assign(entries.begin(), entries.end());
    }
    template <std::input_iterator It>
    AnimArray(It first, It last) : AnimArray() {
        assign(first, last);
    }
    AnimArray(const AnimArray& other) : AnimArray() { assign(other.begin(), other.end()); }
    AnimArray(AnimArray&& other) noexcept : AnimArray() { take(other); }
    AnimArray& operator=(const AnimArray& other) {
        if (this != &other) *this = AnimArray(other);
        return *this;
    }
    AnimArray& operator=(AnimArray&& other) noexcept {
        if (this != &other) {
            free_heap();
            take(other);
        }
        return *this;
    }
    ~AnimArray() { free_heap(); }

    size_type size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_type capacity() const { return capacity_; }

    AnimEntry* data() { return on_heap() ? many_ : &one_; }
    const AnimEntry* data() const { return on_heap() ? many_ : &one_; }
    iterator begin() { return data(); }
    iterator end() { return data() + size_; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }

    AnimEntry& operator[](size_type i) { return data()[i]; }
    const AnimEntry& operator[](size_type i) const { return data()[i]; }
    AnimEntry& at(size_type i) { return data()[checked(i)]; }
    const AnimEntry& at(size_type i) const { return data()[checked(i)]; }
    AnimEntry& front() { return data()[0]; }
    const AnimEntry& front() const { return data()[0]; }
    AnimEntry& back() { return data()[size_ - 1]; }
    const AnimEntry& back() const { return data()[size_ - 1]; }

    // Room for exactly `count` entries in all: one allocation of that size when it is more than
    // there is room for now.
    void reserve(size_type count) {
        if (count <= capacity_) return;
        if (count > MAX_SIZE) throw std::length_error("AnimArray: too many animations");
        AnimEntry* grown = std::allocator<AnimEntry>().allocate(count);
        std::uninitialized_copy(begin(), end(), grown);
        free_heap();
        many_ = grown;
        capacity_ = static_cast<std::uint32_t>(count);
    }
    void push_back(const AnimEntry& entry) {
        if (size_ == capacity_) reserve(std::max<size_type>(2, 2 * size_type{capacity_}));
        std::construct_at(data() + size_, entry);
        ++size_;
    }
    void resize(size_type count, const AnimEntry& fill = {}) {
        reserve(count);
        for (size_type i = size_; i < count; ++i) std::construct_at(data() + i, fill);
        size_ = static_cast<std::uint32_t>(count);
    }
    void clear() { size_ = 0; }

    friend bool operator==(const AnimArray& a, const AnimArray& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr size_type MAX_SIZE = 0xFFFF'FFFF;

    bool on_heap() const { return capacity_ > 1; }

    size_type checked(size_type i) const {
        if (i >= size_) throw std::out_of_range("AnimArray::at: index past the end");
        return i;
    }
    template <class It>
    void assign(It first, It last) {
        if constexpr (std::forward_iterator<It>) {
            reserve(static_cast<size_type>(std::distance(first, last)));
        }
        for (; first != last; ++first) push_back(*first);
    }
    // Takes the entries of `other`, which is left empty; this array holds no heap entries.
    void take(AnimArray& other) noexcept {
        if (other.on_heap()) {
            many_ = other.many_;
        } else if (other.size_ == 1) {
            one_ = other.one_;
        }
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 1);
    }
    void free_heap() noexcept {
        if (on_heap()) std::allocator<AnimEntry>().deallocate(many_, capacity_);
    }

    union {
        AnimEntry one_;     // the entry in place, while capacity_ is 1
        AnimEntry* many_;   // the entries on the heap, once capacity_ is more
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1;
};

}  // namespace marrowvale_dat::file_type::motion_table
