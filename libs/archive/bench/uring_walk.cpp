#include "uring_walk.hpp"

#include <marrowvale_test_support/archive_layout.hpp>

#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace marrowvale_bench {

namespace {

using marrowvale_test_support::BRANCH_COUNT;
using marrowvale_test_support::HEADER_BLOCK_SIZE_POSITION;
using marrowvale_test_support::HEADER_ROOT_OFFSET_POSITION;
using marrowvale_test_support::NODE_COUNT_OFFSET;
using marrowvale_test_support::NODE_SIZE;

constexpr unsigned BATCH = 64;
constexpr std::uint32_t MOST_BLOCKS_PER_NODE = 4;  // blocks of at least 576 bytes

// A node read ahead: its blocks, each whole (next-block word and data), as far as they came.
struct ReadAhead {
    std::uint32_t node = 0;
    std::array<std::uint32_t, MOST_BLOCKS_PER_NODE> blocks{};
    std::uint32_t blocks_read = 0;
    std::vector<std::uint8_t> bytes;
};

class UringWalk {
public:
    UringWalk(int fd, std::uint64_t file_size, std::uint32_t block_size)
        : fd_(fd), file_size_(file_size), block_size_(block_size),
          blocks_per_node_((NODE_SIZE + block_size - 5) / (block_size - 4)),
          slots_(BATCH) {
        if (io_uring_queue_init(BATCH, &ring_, 0) < 0) {
            throw std::runtime_error("io_uring cannot be set up here");
        }
        for (ReadAhead& slot : slots_) {
            slot.bytes.resize(std::size_t{blocks_per_node_} * block_size);
        }
    }
    UringWalk(const UringWalk&) = delete;
    UringWalk& operator=(const UringWalk&) = delete;
    ~UringWalk() { io_uring_queue_exit(&ring_); }

    WalkResult walk(std::uint32_t root) {
        WalkResult result;
        const std::uint64_t most_nodes = file_size_ / NODE_SIZE + 1;
        pending_.assign(1, root);
        std::array<std::uint8_t, NODE_SIZE> node;
        while (!pending_.empty()) {
            const std::uint32_t offset = pending_.back();
            if (offset == 0) {
                pending_.pop_back();
                continue;
            }
            ReadAhead* ahead = find(offset);
            if (ahead == nullptr) {
                read_ahead();
                ahead = find(offset);
            }
            pending_.pop_back();
            // Every slot may hold a node deeper in the stack: then this one is read as it comes.
            ReadAhead not_ahead;
            if (ahead == nullptr) {
                not_ahead.node = offset;
                ahead = &not_ahead;
            }
            if (++result.nodes > most_nodes || !gather(*ahead, node)) {
                result.ok = false;
                return result;
            }
            ahead->node = 0;  // free again
            const std::uint32_t count = load_u32(node.data() + NODE_COUNT_OFFSET);
            result.entries += count;
            if (load_u32(node.data()) == 0) continue;  // a leaf
            const std::uint32_t last_child = std::min(count, BRANCH_COUNT - 1);
            for (std::uint32_t j = last_child + 1; j-- > 0;) {
                pending_.push_back(load_u32(node.data() + 4 * j));
            }
        }
        return result;
    }

private:
    ReadAhead* find(std::uint32_t node) {
        for (ReadAhead& slot : slots_) {
            if (slot.node == node) return &slot;
        }
        return nullptr;
    }

    // Reads ahead the nodes next on the stack that are not read ahead yet, as many as there are
    // free slots: their first blocks in one submission, their second blocks in the next, and on.
    void read_ahead() {
        std::vector<ReadAhead*> batch;
        std::vector<std::uint32_t> next_block;
        for (std::size_t i = pending_.size(); i-- > 0;) {
            const std::uint32_t offset = pending_[i];
            if (offset == 0 || find(offset) != nullptr) continue;
            ReadAhead* free_slot = find(0);
            if (free_slot == nullptr) break;
            free_slot->node = offset;
            free_slot->blocks_read = 0;
            batch.push_back(free_slot);
            next_block.push_back(offset);
        }
        for (std::uint32_t round = 0; round < blocks_per_node_; ++round) {
            unsigned submitted = 0;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                if (batch[i]->blocks_read != round || next_block[i] == 0) continue;
                io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
                io_uring_prep_read(sqe, fd_, batch[i]->bytes.data() + round * block_size_,
                                   block_size_, next_block[i]);
                io_uring_sqe_set_data64(sqe, i);
                ++submitted;
            }
            if (submitted == 0) break;
            io_uring_submit_and_wait(&ring_, submitted);
            io_uring_cqe* cqe = nullptr;
            unsigned head = 0;
            unsigned seen = 0;
            io_uring_for_each_cqe(&ring_, head, cqe) {
                const std::size_t i = io_uring_cqe_get_data64(cqe);
                ReadAhead& slot = *batch[i];
                if (cqe->res == static_cast<int>(block_size_)) {
                    slot.blocks[slot.blocks_read++] = next_block[i];
                    next_block[i] = load_u32(slot.bytes.data() + round * block_size_);
                } else {
                    next_block[i] = 0;  // left to gather, which reads it itself
                }
                ++seen;
            }
            io_uring_cq_advance(&ring_, seen);
        }
    }

    // The node's bytes from its blocks read ahead, reading any that were not. False when the
    // chain leaves the file.
    bool gather(const ReadAhead& ahead, std::span<std::uint8_t> node) {
        std::size_t written = 0;
        std::uint32_t block = ahead.node;
        for (std::uint32_t k = 0; written < node.size(); ++k) {
            const std::size_t take = std::min<std::size_t>(node.size() - written, block_size_ - 4);
            std::uint32_t next = 0;
            if (k < ahead.blocks_read && ahead.blocks[k] == block) {
                const std::uint8_t* at = ahead.bytes.data() + std::size_t{k} * block_size_;
                next = load_u32(at);
                std::memcpy(node.data() + written, at + 4, take);
            } else {
                std::array<std::uint8_t, 4> word;
                if (::pread(fd_, word.data(), 4, block) != 4 ||
                    ::pread(fd_, node.data() + written, take, block + 4) !=
                        static_cast<ssize_t>(take)) {
                    return false;
                }
                next = load_u32(word.data());
            }
            written += take;
            if (written < node.size() && next == 0) return false;
            block = next;
        }
        return true;
    }

    int fd_;
    std::uint64_t file_size_;
    std::uint32_t block_size_;
    std::uint32_t blocks_per_node_;
    io_uring ring_{};
    std::vector<ReadAhead> slots_;
    std::vector<std::uint32_t> pending_;
};

}  // namespace

WalkResult walk_directory_uring(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    struct stat status {};
    std::array<std::uint8_t, 400> header;
    WalkResult result{0, 0, false};
    if (::fstat(fd, &status) == 0 &&
        ::pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size())) {
        const std::uint32_t block_size = load_u32(header.data() + HEADER_BLOCK_SIZE_POSITION);
        if (block_size >= NODE_SIZE / MOST_BLOCKS_PER_NODE + 5) {
            try {
                UringWalk walk(fd, static_cast<std::uint64_t>(status.st_size), block_size);
                result = walk.walk(load_u32(header.data() + HEADER_ROOT_OFFSET_POSITION));
            } catch (...) {
                ::close(fd);
                throw;
            }
        }
    }
    ::close(fd);
    return result;
}

}  // namespace marrowvale_bench
