// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/whole_pass.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace marrowvale_dat::detail {

// Room for one file's bytes, kept from file to file so that a pass does not fault in fresh pages
// for every file: it grows, never shrinks, and is not cleared.
class PassBuffer {
public:
    std::span<std::uint8_t> take(std::size_t size) {
        if (size > capacity_) {
            capacity_ = std::max(size, capacity_ * 2);
            data_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
        }
        size_ = size;
        return {data_.get(), size_};
    }
    std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
    std::size_t capacity() const { return capacity_; }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// One file read by the pass, on its way to the visitor.
struct PassItem {
    const DatFileEntry* entry = nullptr;
    PassOutcome outcome = PassOutcome::Read;
    PassBuffer buffer;  // Read: the stored bytes
    std::uint32_t alias_of = 0;
    SharedBytes shared{};
    std::optional<DatError> error{};
};

// Hands each file to the visitor: decompressed first, when asked, then visited. With one job that
// happens at once on the calling thread; with more, on that many threads of their own while the
// calling thread reads on. Files go to the threads in batches, so that a pass over many small
// files does not wake a thread for each; at most two batches per thread wait. An exception from a
// visit ends the pass and is thrown again by finish().
class PassWorkers {
public:
    PassWorkers(unsigned jobs, const PassVisitor& visit, bool raw);
    ~PassWorkers();
    PassWorkers(const PassWorkers&) = delete;
    PassWorkers& operator=(const PassWorkers&) = delete;

    // An item to fill, its buffer recycled from an earlier one when there is one.
    PassItem fresh_item();
    void hand_over(PassItem item);
    // Whether a visit threw: the pass reads no further.
    bool failed() const;
    // Waits for every item handed over, then rethrows what a visit threw.
    void finish();

private:
    using Batch = std::vector<PassItem>;
    // A batch is handed over once it holds this many files or bytes.
    static constexpr std::size_t BATCH_FILES = 1024;
    static constexpr std::size_t BATCH_BYTES = std::size_t{1} << 20;

    void visit(PassItem& item, std::vector<std::uint8_t>& decompressed) const;
    void hand_over_batch();
    void work();

    const PassVisitor& visit_;
    bool raw_;
    std::size_t most_waiting_;
    mutable std::mutex mutex_;
    std::condition_variable has_work_;
    std::condition_variable has_room_;
    Batch filling_;  // the reading thread's alone
    std::size_t filling_bytes_ = 0;
    std::deque<Batch> waiting_;
    // Buffers kept for later files, up to SPARE_BYTES of them in all: more are freed.
    static constexpr std::size_t SPARE_BYTES = std::size_t{16} << 20;
    void keep_spare(PassBuffer buffer);
    std::vector<PassBuffer> spare_buffers_;
    std::size_t spare_bytes_ = 0;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::vector<std::uint8_t> inline_decompressed_;
    std::vector<std::jthread> threads_;
};

}  // namespace marrowvale_dat::detail
