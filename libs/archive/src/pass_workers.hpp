// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/whole_pass.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace marrowvale_dat::detail {

// Room for one file's bytes, kept from file to file so that a pass does not fault in fresh pages
// for every file: it grows, never shrinks, and is not cleared.
class PassBuffer {
public:
    // Nothing when the memory cannot be had, not even for `size` bytes exactly.
    std::optional<std::span<std::uint8_t>> take(std::size_t size) {
        if (size > capacity_) {
            const std::size_t doubled = std::max(size, capacity_ * 2);
            // The old bytes are not kept: freed first, they leave room for the new.
            data_.reset();
            capacity_ = 0;
            size_ = 0;
            for (const std::size_t room : {doubled, size}) {
                try {
                    data_ = std::make_unique_for_overwrite<std::uint8_t[]>(room);
                    capacity_ = room;
                    break;
                } catch (const std::bad_alloc&) {
                }
            }
            if (!data_) return std::nullopt;
        }
        size_ = size;
        return std::span(data_.get(), size_);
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
    std::size_t position = 0;  // in the selection
    PassOutcome outcome = PassOutcome::Read;
    PassBuffer buffer;  // Read: the stored bytes
    std::uint32_t alias_of = 0;
    SharedBytes shared{};
    std::optional<DatError> error{};
};

// Starts a thread running `work`, or throws std::system_error as std::jthread does.
using ThreadStarter = std::function<std::jthread(std::function<void()> work)>;
std::jthread start_thread(std::function<void()> work);

// Hands each file to the visitor: decompressed first, when asked, then visited. With one job that
// happens at once on the calling thread; with more, on that many threads of their own while the
// calling thread reads on. Files go to the threads in batches, so that a pass over many small
// files does not wake a thread for each; at most two batches per thread wait. An exception from a
// visit ends the pass and is thrown again by finish().
//
// Threads that cannot be started are done without: the pass goes on with half of those that
// started, or on the calling thread alone. Once `stop` is set, the files not yet visited are
// dropped, and a decompression under way ends soon. A file whose decompressed bytes cannot be held
// fails.
class PassWorkers {
public:
    // As many threads as `options.jobs` asks for, when it asks for more than one; the options'
    // short_of_threads is told here when fewer start.
    PassWorkers(const PassVisitor& visit, const PassOptions& options,
                const ThreadStarter& start = start_thread);
    ~PassWorkers();
    PassWorkers(const PassWorkers&) = delete;
    PassWorkers& operator=(const PassWorkers&) = delete;

    // An item to fill, its buffer recycled from an earlier one when there is one.
    PassItem fresh_item();
    void hand_over(PassItem item);
    // Whether a visit threw: the pass reads no further.
    bool failed() const;
    // Waits for every item handed over, then rethrows what a visit threw. `totals`, counted as the
    // items were handed over, are made what was visited: the dropped files are taken out (the
    // pass is then stopped), those that failed in decompression counted failed.
    void finish(PassTotals& totals);

private:
    using Batch = std::vector<PassItem>;
    // A batch is handed over once it holds this many files or bytes.
    static constexpr std::size_t BATCH_FILES = 1024;
    static constexpr std::size_t BATCH_BYTES = std::size_t{1} << 20;

    void start_threads(const PassOptions& options, const ThreadStarter& start);
    // Decompresses and visits the item, or drops it once the pass is stopped.
    void visit(PassItem& item, std::vector<std::uint8_t>& decompressed);
    bool stopping() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
    void drop(const PassItem& item);
    void hand_over_batch();
    // The `index`-th thread's loop, until the pass closes or lets it go.
    void work(unsigned index);
    void close();

    const PassVisitor& visit_;
    bool raw_;
    const std::atomic<bool>* stop_;
    std::size_t most_waiting_ = 0;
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
    unsigned running_ = 0;  // threads at indices below it work; those above leave
    std::exception_ptr failure_;
    // What the visits made of the totals: files dropped, by outcome, and files read whose
    // decompression failed.
    std::array<std::atomic<std::uint64_t>, 4> dropped_{};
    std::atomic<std::uint64_t> failed_decompressing_{0};
    std::vector<std::uint8_t> inline_decompressed_;
    std::vector<std::jthread> threads_;
};

}  // namespace marrowvale_dat::detail
