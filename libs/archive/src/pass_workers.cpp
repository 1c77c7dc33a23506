// SPDX-License-Identifier: MIT
#include "pass_workers.hpp"

#include "decompress_into.hpp"

#include <chrono>
#include <system_error>

namespace marrowvale_dat::detail {

namespace {

// How often a reading thread waiting for room looks at the stop flag, which a signal handler may
// set without waking it.
constexpr auto STOP_POLL = std::chrono::milliseconds(50);

// The value indexes dropped_, which has four slots, so each PassOutcome must stay below 4.
std::size_t outcome_index(PassOutcome outcome) { return static_cast<std::size_t>(outcome); }

}  // namespace

std::jthread start_thread(std::function<void()> work) { return std::jthread(std::move(work)); }

// Keeps a reference to `visit`, so the visitor must outlive this object. With one job or none,
// threads_ stays empty, and that emptiness is what makes hand_over() visit on the calling thread.
PassWorkers::PassWorkers(const PassVisitor& visit, const PassOptions& options,
                         const ThreadStarter& start)
    : visit_(visit), raw_(options.raw), stop_(options.stop) {
    if (options.jobs <= 1) return;
    try {
        start_threads(options, start);
    } catch (...) {
        // Threads left waiting for work would never be joined.
        close();
        throw;
    }
}

void PassWorkers::start_threads(const PassOptions& options, const ThreadStarter& start) {
    const unsigned jobs = options.jobs;
    threads_.reserve(jobs);
    running_ = jobs;  // before any thread reads it
    try {
        for (unsigned i = 0; i < jobs; ++i) threads_.push_back(start([this, i] { work(i); }));
    } catch (const std::system_error& error) {
        // A system that cannot start another thread is short of threads or of memory: half of
        // those started are let go, their stacks leaving room for the files' bytes. Those kept
        // wait for work and are given it; nothing waits on the others.
        {
            std::lock_guard lock(mutex_);
            // If 8 were asked for and 5 started, running_ becomes 2: threads 0 and 1 stay, 2 to 4
            // leave. If only one started, it becomes 0 and the pass runs on the calling thread.
            // Changed under the mutex, so that a thread about to wait cannot miss it.
            running_ = static_cast<unsigned>(threads_.size() / 2);
        }
        has_work_.notify_all();
        // Joins those let go.
        threads_.erase(threads_.begin() + static_cast<std::ptrdiff_t>(running_), threads_.end());
        if (options.short_of_threads) {
            options.short_of_threads({.asked = jobs, .started = running_, .error = error.code()});
        }
    }
    most_waiting_ = 2 * threads_.size();
}

PassWorkers::~PassWorkers() {
    // Left without finish() (the pass threw): what still waits is not visited.
    std::deque<Batch> abandoned;
    {
        std::lock_guard lock(mutex_);
        // With the queue empty, the threads leave as soon as they finish the batch in hand.
        abandoned.swap(waiting_);
    }
    close();
}

// Threads leave only once waiting_ is empty, so batches already queued are still worked through.
// The lock is released before the join, since the threads need it to get out. A second call finds
// no threads and does nothing.
void PassWorkers::close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    has_work_.notify_all();
    threads_.clear();  // joins
}

PassItem PassWorkers::fresh_item() {
    PassItem item;
    std::lock_guard lock(mutex_);
    if (!spare_buffers_.empty()) {
        item.buffer = std::move(spare_buffers_.back());
        spare_buffers_.pop_back();
        spare_bytes_ -= item.buffer.capacity();
    }
    return item;
}

void PassWorkers::hand_over(PassItem item) {
    if (threads_.empty()) {
        try {
            visit(item, inline_decompressed_);
        } catch (...) {
            // Kept rather than thrown, so that the caller sees a failed visit through failed() and
            // finish(), just as it does with threads.
            failure_ = std::current_exception();
        }
        keep_spare(std::move(item.buffer));
        return;
    }
    // Counted before the move below takes the buffer away.
    filling_bytes_ += item.buffer.bytes().size();
    filling_.push_back(std::move(item));
    if (filling_.size() >= BATCH_FILES || filling_bytes_ >= BATCH_BYTES) hand_over_batch();
}

void PassWorkers::hand_over_batch() {
    if (filling_.empty()) return;
    std::unique_lock lock(mutex_);
    // With 4 threads, 8 batches may wait and a ninth blocks here. A failed visit does not block it
    // for good: the threads go on taking batches and merely skip their items.
    while (!has_room_.wait_for(lock, STOP_POLL, [&] { return waiting_.size() < most_waiting_; })) {
        if (stopping()) break;
    }
    if (stopping()) {
        for (const PassItem& item : filling_) drop(item);
    } else {
        waiting_.push_back(std::move(filling_));
        lock.unlock();
        has_work_.notify_one();
    }
    filling_.clear();
    filling_bytes_ = 0;
}

// The caller holds mutex_ whenever threads run. With 12 MiB already spare, a 5 MiB buffer would
// pass the 16 MiB limit and is freed on return.
void PassWorkers::keep_spare(PassBuffer buffer) {
    if (spare_bytes_ + buffer.capacity() > SPARE_BYTES) return;
    try {
        spare_buffers_.push_back(std::move(buffer));
    } catch (const std::bad_alloc&) {
        return;  // freed instead
    }
    spare_bytes_ += spare_buffers_.back().capacity();
}

bool PassWorkers::failed() const {
    std::lock_guard lock(mutex_);
    return failure_ != nullptr;
}

void PassWorkers::drop(const PassItem& item) {
    dropped_[outcome_index(item.outcome)].fetch_add(1, std::memory_order_relaxed);
}

// close() joins the threads, so failure_ and the counters can then be read without the lock. After
// a failed visit, `totals` are left as they were.
void PassWorkers::finish(PassTotals& totals) {
    hand_over_batch();
    close();
    if (failure_) std::rethrow_exception(failure_);
    const auto take_out = [&](std::uint64_t& count, PassOutcome outcome) {
        const std::uint64_t dropped = dropped_[outcome_index(outcome)].load();
        count -= dropped;
        if (dropped > 0) totals.stopped = true;
    };
    take_out(totals.read, PassOutcome::Read);
    take_out(totals.aliases, PassOutcome::Alias);
    take_out(totals.refused, PassOutcome::Refused);
    take_out(totals.failed, PassOutcome::Failed);
    // No file is taken out twice, since visit() either drops it or counts it as failed here. Of 10
    // read, with 3 dropped and 1 failed in decompression, 6 remain read.
    totals.read -= failed_decompressing_.load();
    totals.failed += failed_decompressing_.load();
}

void PassWorkers::visit(PassItem& item, std::vector<std::uint8_t>& decompressed) {
    if (stopping()) {
        drop(item);
        return;
    }
    PassFile file{.entry = item.entry,
                  .position = item.position,
                  .outcome = item.outcome,
                  .alias_of = item.alias_of,
                  .shared = item.shared,
                  .error = item.error ? &*item.error : nullptr};
    if (item.outcome == PassOutcome::Read) {
        file.bytes = item.buffer.bytes();
        if (!raw_ && item.entry->is_compressed() && !file.bytes.empty()) {
            const DatFileEntry& entry = *item.entry;
            VectorRoom room(decompressed,
                            {.subject = ErrorSite::Subject::File,
                             .id = entry.id,
                             .chain = entry.offset,
                             .size = entry.size},
                            true);
            auto written = decompress_into(file.bytes, room, stop_);
            // Checked before the result is looked at, because a stop may have cut the
            // decompression short.
            if (stopping()) {
                drop(item);
                return;
            }
            if (written) {
                file.bytes = std::span(decompressed).first(*written);
            } else {
                // Only memory can fail it: the file fails, and the pass goes on.
                item.error = std::move(written.error());
                file.outcome = PassOutcome::Failed;
                file.error = &*item.error;
                file.bytes = {};
                failed_decompressing_.fetch_add(1, std::memory_order_relaxed);
            }
        }
    }
    // Runs without mutex_, so with several threads the visitor is called concurrently and in no
    // fixed order. The bytes lie in buffers reused for later files, so they hold only during the
    // call.
    visit_(file);
}

void PassWorkers::work(unsigned index) {
    std::vector<std::uint8_t> decompressed;
    for (;;) {
        std::unique_lock lock(mutex_);
        has_work_.wait(lock, [&] { return closing_ || !waiting_.empty() || index >= running_; });
        // A thread let go leaves even if work waits; the others leave only when closing_ is set
        // and the queue is empty.
        if (waiting_.empty() || index >= running_) return;
        Batch batch = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        has_room_.notify_one();
        for (PassItem& item : batch) {
            if (failed()) break;
            try {
                visit(item, decompressed);
            } catch (...) {
                std::lock_guard failing(mutex_);
                // Only the first exception is kept for finish() to throw; later ones are
                // discarded.
                if (!failure_) failure_ = std::current_exception();
            }
        }
        std::lock_guard recycling(mutex_);
        for (PassItem& item : batch) keep_spare(std::move(item.buffer));
    }
}

}  // namespace marrowvale_dat::detail
