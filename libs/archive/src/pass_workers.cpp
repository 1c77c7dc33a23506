// SPDX-License-Identifier: MIT
#include "pass_workers.hpp"

#include "decompress_into.hpp"

namespace marrowvale_dat::detail {

PassWorkers::PassWorkers(unsigned jobs, const PassVisitor& visit, bool raw)
    : visit_(visit), raw_(raw), most_waiting_(2 * std::size_t{jobs}) {
    if (jobs <= 1) return;
    threads_.reserve(jobs);
    for (unsigned i = 0; i < jobs; ++i) threads_.emplace_back([this] { work(); });
}

PassWorkers::~PassWorkers() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    has_work_.notify_all();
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
            failure_ = std::current_exception();
        }
        keep_spare(std::move(item.buffer));
        return;
    }
    filling_bytes_ += item.buffer.bytes().size();
    filling_.push_back(std::move(item));
    if (filling_.size() >= BATCH_FILES || filling_bytes_ >= BATCH_BYTES) hand_over_batch();
}

void PassWorkers::hand_over_batch() {
    if (filling_.empty()) return;
    std::unique_lock lock(mutex_);
    has_room_.wait(lock, [&] { return waiting_.size() < most_waiting_; });
    waiting_.push_back(std::move(filling_));
    lock.unlock();
    has_work_.notify_one();
    filling_.clear();
    filling_bytes_ = 0;
}

void PassWorkers::keep_spare(PassBuffer buffer) {
    if (spare_bytes_ + buffer.capacity() > SPARE_BYTES) return;
    spare_bytes_ += buffer.capacity();
    spare_buffers_.push_back(std::move(buffer));
}

bool PassWorkers::failed() const {
    std::lock_guard lock(mutex_);
    return failure_ != nullptr;
}

void PassWorkers::finish() {
    hand_over_batch();
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    has_work_.notify_all();
    threads_.clear();  // joins
    if (failure_) std::rethrow_exception(failure_);
}

void PassWorkers::visit(PassItem& item, std::vector<std::uint8_t>& decompressed) const {
    PassFile file{.entry = item.entry,
                  .outcome = item.outcome,
                  .alias_of = item.alias_of,
                  .shared = item.shared,
                  .error = item.error ? &*item.error : nullptr};
    if (item.outcome == PassOutcome::Read) {
        file.bytes = item.buffer.bytes();
        if (!raw_ && item.entry->is_compressed() && !file.bytes.empty()) {
            VectorRoom room(decompressed);
            // A vector's room never fails.
            const std::size_t written = *decompress_into(file.bytes, room);
            file.bytes = std::span(decompressed).first(written);
        }
    }
    visit_(file);
}

void PassWorkers::work() {
    std::vector<std::uint8_t> decompressed;
    for (;;) {
        std::unique_lock lock(mutex_);
        has_work_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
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
                if (!failure_) failure_ = std::current_exception();
            }
        }
        std::lock_guard recycling(mutex_);
        for (PassItem& item : batch) keep_spare(std::move(item.buffer));
    }
}

}  // namespace marrowvale_dat::detail
