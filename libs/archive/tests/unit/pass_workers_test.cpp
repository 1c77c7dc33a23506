// SPDX-License-Identifier: MIT
// The pass's threads: those that cannot be started are done without, and a stop drops the files
// still waiting for a thread, whatever the threads are doing.

#include "pass_workers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <system_error>

namespace marrowvale_dat::detail {
namespace {

// Starts `can_start` threads, then fails as a system out of threads or address space does.
ThreadStarter starting_at_most(unsigned can_start) {
    return [can_start, started = 0u](std::function<void()> work) mutable {
        if (started == can_start) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "cannot start a thread");
        }
        ++started;
        return std::jthread(std::move(work));
    };
}

std::vector<DatFileEntry> empty_files(std::uint32_t count) {
    std::vector<DatFileEntry> entries(count);
    for (std::uint32_t i = 0; i < count; ++i) entries[i].id = 0x0A000000 + i;
    return entries;
}

// Hands every file over as read, as the pass does; the totals the workers leave.
PassTotals hand_over_all(PassWorkers& workers, std::span<const DatFileEntry> entries) {
    PassTotals totals;
    for (const DatFileEntry& entry : entries) {
        PassItem item = workers.fresh_item();
        item.entry = &entry;
        ++totals.read;
        workers.hand_over(std::move(item));
    }
    workers.finish(totals);
    return totals;
}

TEST(PassWorkers, GoesOnWithTheThreadsThatStarted) {
    const auto eagain = std::make_error_code(std::errc::resource_unavailable_try_again);
    struct Case {
        unsigned jobs;
        unsigned can_start;
        std::optional<ThreadShortfall> told;
    };
    const Case cases[] = {
        {8, 8, std::nullopt},
        // Half of those that started go on.
        {8, 7, ThreadShortfall{.asked = 8, .started = 3, .error = eagain}},
        {8, 2, ThreadShortfall{.asked = 8, .started = 1, .error = eagain}},
        // None: the calling thread visits every file itself.
        {8, 1, ThreadShortfall{.asked = 8, .started = 0, .error = eagain}},
        {8, 0, ThreadShortfall{.asked = 8, .started = 0, .error = eagain}},
        // One job starts no thread, so none can fail.
        {1, 0, std::nullopt},
    };
    const std::vector<DatFileEntry> entries = empty_files(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jobs << " jobs, " << c.can_start << " can start");
        std::mutex mutex;
        std::map<std::uint32_t, int> visits;
        const PassVisitor visit = [&](const PassFile& file) {
            std::lock_guard lock(mutex);
            ++visits[file.entry->id];
        };
        std::vector<ThreadShortfall> told;
        PassWorkers workers(
            visit,
            {.jobs = c.jobs,
             .short_of_threads = [&](const ThreadShortfall& s) { told.push_back(s); }},
            starting_at_most(c.can_start));
        EXPECT_EQ(told, c.told ? std::vector{*c.told} : std::vector<ThreadShortfall>{});
        EXPECT_EQ(hand_over_all(workers, entries), (PassTotals{.read = 5000}));
        EXPECT_EQ(visits.size(), entries.size());
        EXPECT_TRUE(std::ranges::all_of(visits, [](const auto& v) { return v.second == 1; }));
    }
}

TEST(PassWorkers, AStopDropsTheFilesNotYetVisited) {
    const std::vector<DatFileEntry> entries = empty_files(5000);
    for (const unsigned jobs : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << jobs << " jobs");
        std::atomic<bool> stop{false};
        std::atomic<std::uint64_t> visited{0};
        const PassVisitor visit = [&](const PassFile&) {
            ++visited;
            stop = true;
        };
        PassWorkers workers(visit, {.jobs = jobs, .stop = &stop});
        const PassTotals totals = hand_over_all(workers, entries);
        // Each thread may have begun one visit before it saw the stop.
        EXPECT_GE(visited.load(), 1u);
        EXPECT_LE(visited.load(), jobs);
        EXPECT_EQ(totals, (PassTotals{.read = visited.load(), .stopped = true}));
    }
}

// Every thread busy with a file, every waiting place taken: a stop set as a signal handler sets
// it, waking nobody, still lets the reading thread go on, dropping the rest.
TEST(PassWorkers, AStopReachesAReadingThreadWaitingForRoom) {
    constexpr unsigned JOBS = 2;
    std::atomic<bool> stop{false};
    std::atomic<unsigned> busy{0};
    std::atomic<bool> released{false};
    const PassVisitor visit = [&](const PassFile&) {
        ++busy;
        busy.notify_all();
        released.wait(false);
    };
    PassWorkers workers(visit, {.jobs = JOBS, .stop = &stop});
    // Set once both threads are busy: while the reading thread waits for room, or before.
    std::jthread stopper([&] {
        for (unsigned seen = busy.load(); seen < JOBS; seen = busy.load()) busy.wait(seen);
        stop = true;
    });
    // Enough for both threads' batches, the batches that may wait, and more.
    const std::vector<DatFileEntry> entries = empty_files(1024 * 12);
    PassTotals totals;
    for (const DatFileEntry& entry : entries) {
        PassItem item = workers.fresh_item();
        item.entry = &entry;
        ++totals.read;
        workers.hand_over(std::move(item));
    }
    stopper.join();
    released = true;
    released.notify_all();
    workers.finish(totals);
    EXPECT_EQ(totals, (PassTotals{.read = JOBS, .stopped = true}));
}

}  // namespace
}  // namespace marrowvale_dat::detail
