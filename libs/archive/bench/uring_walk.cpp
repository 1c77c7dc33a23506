// SPDX-License-Identifier: MIT
#include "uring_walk.hpp"

#include "bare_walk.hpp"

#include <marrowvale_dat/format.hpp>

#include <liburing.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace marrowvale_bench {

namespace {

using marrowvale_dat::format::block_data_size;
using marrowvale_dat::format::NEXT_BLOCK_WORD_SIZE;
using marrowvale_dat::format::NODE_SIZE;

constexpr unsigned BATCH = 64;
constexpr std::uint32_t MOST_BLOCKS_PER_NODE = 4;  // blocks of at least 576 bytes

// A node read ahead: its blocks, each whole (next-block word and data), as far as they came.
struct ReadAhead {
    std::uint32_t node = 0;
    std::array<std::uint32_t, MOST_BLOCKS_PER_NODE> blocks{};
    std::uint32_t blocks_read = 0;
    std::vector<std::uint8_t> bytes;
};

// Reads directory nodes ahead through io_uring, 64 at a time, for the bare walk.
class UringReader {
public:
    UringReader(int fd, std::uint32_t block_size)
        : fd_(fd),
          block_size_(block_size),
          blocks_per_node_((NODE_SIZE + block_data_size(block_size) - 1) /
                           block_data_size(block_size)),
          slots_(BATCH) {
        if (io_uring_queue_init(BATCH, &ring_, 0) < 0) {
            throw std::runtime_error("io_uring cannot be set up here");
        }
        for (ReadAhead& slot : slots_) {
            slot.bytes.resize(std::size_t{blocks_per_node_} * block_size);
        }
    }
    UringReader(const UringReader&) = delete;
    UringReader& operator=(const UringReader&) = delete;
    ~UringReader() { io_uring_queue_exit(&ring_); }

    // The walk's gatherer: the node at `offset` from its blocks read ahead, reading ahead it and
    // the nodes next on the stack first when it was not.
    bool gather_node(std::uint32_t offset, std::span<std::uint8_t> node,
                     const std::vector<std::uint32_t>& pending) {
        ReadAhead* ahead = find(offset);
        if (ahead == nullptr) {
            read_ahead(offset, pending);
            ahead = find(offset);
        }
        // Every slot may hold a node deeper in the stack: then this one is read as it comes.
        ReadAhead not_ahead;
        if (ahead == nullptr) {
            not_ahead.node = offset;
            ahead = &not_ahead;
        }
        const bool gathered = gather(*ahead, node);
        ahead->node = 0;  // free again
        return gathered;
    }

private:
    ReadAhead* find(std::uint32_t node) {
        for (ReadAhead& slot : slots_) {
            if (slot.node == node) return &slot;
        }
        return nullptr;
    }

    // Reads ahead `offset` and the nodes next on the stack that are not read ahead yet, as many
    // as there are free slots: their first blocks in one submission, their second blocks in the
    // next, and on.
    void read_ahead(std::uint32_t offset, const std::vector<std::uint32_t>& pending) {
        std::vector<ReadAhead*> batch;
        std::vector<std::uint32_t> next_block;
        const auto take_slot = [&](std::uint32_t node) {
            if (node == 0 || find(node) != nullptr) return true;
            ReadAhead* free_slot = find(0);
            if (free_slot == nullptr) return false;
            free_slot->node = node;
            free_slot->blocks_read = 0;
            batch.push_back(free_slot);
            next_block.push_back(node);
            return true;
        };
        take_slot(offset);
        for (std::size_t i = pending.size(); i-- > 0;) {
            if (!take_slot(pending[i])) break;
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
            const std::size_t take =
                std::min<std::size_t>(node.size() - written, block_data_size(block_size_));
            std::uint32_t next = 0;
            if (k < ahead.blocks_read && ahead.blocks[k] == block) {
                const std::uint8_t* at = ahead.bytes.data() + std::size_t{k} * block_size_;
                next = load_u32(at);
                std::memcpy(node.data() + written, at + NEXT_BLOCK_WORD_SIZE, take);
            } else {
                std::array<std::uint8_t, NEXT_BLOCK_WORD_SIZE> word;
                if (::pread(fd_, word.data(), word.size(), block) != ssize_t{word.size()} ||
                    ::pread(fd_, node.data() + written, take, block + NEXT_BLOCK_WORD_SIZE) !=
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
    std::uint32_t block_size_;
    std::uint32_t blocks_per_node_;
    io_uring ring_{};
    std::vector<ReadAhead> slots_;
};

}  // namespace

WalkResult walk_directory_uring(const std::filesystem::path& path) {
    return walk_archive_file(path, [](int fd, std::uint64_t file_size, std::uint32_t block_size,
                                      std::uint32_t root) {
        if (block_size < NODE_SIZE / MOST_BLOCKS_PER_NODE + NEXT_BLOCK_WORD_SIZE + 1) {
            return WalkResult{0, 0, false};
        }
        UringReader reader(fd, block_size);
        return walk_directory(file_size, block_size, root,
                              [&](std::uint32_t, std::uint32_t offset,
                                  std::span<std::uint8_t> node, const auto& pending) {
                                  return reader.gather_node(offset, node, pending);
                              });
    });
}

}  // namespace marrowvale_bench
