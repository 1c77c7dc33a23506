// SPDX-License-Identifier: MIT
// The least a program can do to inspect 0x09000001: read the header, walk every directory node,
// gather the file's chain and decompress it, straight on POSIX calls with no index and no error
// values beyond an exit status. The whole inspection process is timed against this floor.
//
//   minimal_inspect ARCHIVE pread2|preadv|mmap
//
// pread2 reads each block's next-block word and its data with two positional reads, preadv with
// one vectored read, mmap copies out of a mapping populated in full when it is made.

#include <marrowvale_dat/file_index.hpp>
#include <marrowvale_dat/format.hpp>
#include <marrowvale_dat/utils.hpp>

#include <motion_table_report/header.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace {

using namespace marrowvale_dat::format;

constexpr std::uint32_t TARGET_ID = motion_table_report::HUMAN_MOTION_TABLE_ID;

enum class Way : std::uint8_t { Pread2, Preadv, Mmap };

std::uint32_t load_u32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

class Archive {
public:
    Archive(int fd, std::uint64_t length, Way way, const std::uint8_t* mapped)
        : fd_(fd), length_(length), way_(way), mapped_(mapped) {}

    std::uint64_t length() const { return length_; }

    // All of `out` from `offset`, or false.
    bool read_exact(std::uint64_t offset, std::span<std::uint8_t> out) const {
        if (way_ == Way::Mmap) {
            if (offset > length_ || out.size() > length_ - offset) return false;
            std::memcpy(out.data(), mapped_ + offset, out.size());
            return true;
        }
        std::array<iovec, 1> parts{{{out.data(), out.size()}}};
        return preadv_all(parts, offset);
    }

    // A block's next-block word and then data.size() bytes of its data.
    std::optional<std::uint32_t> read_block(std::uint32_t block,
                                            std::span<std::uint8_t> data) const {
        std::uint8_t word[4] = {};
        switch (way_) {
            case Way::Mmap:
            case Way::Pread2:
                if (!read_exact(block, word) ||
                    (!data.empty() &&
                     !read_exact(std::uint64_t{block} + NEXT_BLOCK_WORD_SIZE, data))) {
                    return std::nullopt;
                }
                break;
            case Way::Preadv: {
                std::array<iovec, 2> parts{{{word, 4}, {data.data(), data.size()}}};
                if (!preadv_all(parts, block)) return std::nullopt;
                break;
            }
        }
        return load_u32(word);
    }

private:
    // Continues short reads and retries interrupted ones.
    template <std::size_t N>
    bool preadv_all(std::array<iovec, N>& parts, std::uint64_t offset) const {
        iovec* part = parts.data();
        int count = static_cast<int>(N);
        while (count > 0) {
            const ssize_t got = ::preadv(fd_, part, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            offset += static_cast<std::uint64_t>(got);
            auto left = static_cast<std::size_t>(got);
            while (count > 0 && left >= part->iov_len) {
                left -= part->iov_len;
                ++part;
                --count;
            }
            if (count > 0) {
                part->iov_base = static_cast<std::uint8_t*>(part->iov_base) + left;
                part->iov_len -= left;
            }
        }
        return true;
    }

    int fd_;
    std::uint64_t length_;
    Way way_;
    const std::uint8_t* mapped_;
};

// Fills `out` from the chain at `offset`; a block whose next-block word is 0 supplies the rest.
bool gather_chain(const Archive& archive, std::uint32_t block_size, std::uint32_t offset,
                  std::span<std::uint8_t> out) {
    const std::size_t block_data = block_data_size(block_size);
    // More blocks than the archive holds means the chain loops.
    const std::uint64_t most_blocks = archive.length() / std::max(block_size, 1u) + 1;
    std::size_t written = 0;
    std::uint32_t block = offset;
    for (std::uint64_t visited = 0; written < out.size(); ++visited) {
        if (visited == most_blocks) return false;
        const std::size_t take = std::min(out.size() - written, block_data);
        const auto next = archive.read_block(block, out.subspan(written, take));
        if (!next) return false;
        written += take;
        if (written == out.size()) break;
        if (*next == 0) {
            return archive.read_exact(std::uint64_t{block} + NEXT_BLOCK_WORD_SIZE + take,
                                      out.subspan(written));
        }
        block = *next;
    }
    return true;
}

struct Found {
    std::uint32_t bit_flags = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// Every node, depth first, a node's entries before its children; the last entry met for the id
// wins, as in the index a full reader builds.
std::optional<std::optional<Found>> walk(const Archive& archive, std::uint32_t block_size,
                                         std::uint32_t root) {
    const std::uint64_t most_nodes = archive.length() / NODE_SIZE + 1;
    std::optional<Found> found;
    std::vector<std::uint32_t> pending{root};
    std::array<std::uint8_t, NODE_SIZE> node;
    for (std::uint64_t nodes = 0; !pending.empty();) {
        const std::uint32_t offset = pending.back();
        pending.pop_back();
        if (offset == 0) continue;
        if (++nodes > most_nodes || !gather_chain(archive, block_size, offset, node)) {
            return std::nullopt;
        }
        const std::uint32_t count = load_u32(node.data() + NODE_COUNT_OFFSET);
        if (count > MAX_NODE_ENTRIES) return std::nullopt;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = node.data() + entry_offset(i);
            if (load_u32(entry + ENTRY_ID_OFFSET) == TARGET_ID) {
                found = Found{load_u32(entry + ENTRY_BIT_FLAGS_OFFSET),
                              load_u32(entry + ENTRY_OFFSET_OFFSET),
                              load_u32(entry + ENTRY_SIZE_OFFSET)};
            }
        }
        if (load_u32(node.data()) == 0) continue;
        for (std::uint32_t j = std::min(count, BRANCH_COUNT - 1) + 1; j-- > 0;) {
            pending.push_back(load_u32(node.data() + branch_offset(j)));
        }
    }
    return found;
}

int fail(const char* what) {
    std::fprintf(stderr, "minimal_inspect: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: minimal_inspect ARCHIVE pread2|preadv|mmap");
    const std::string_view way_name = argv[2];
    Way way;
    if (way_name == "pread2") way = Way::Pread2;
    else if (way_name == "preadv") way = Way::Preadv;
    else if (way_name == "mmap") way = Way::Mmap;
    else return fail("the way is one of pread2, preadv, mmap");

    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open the archive");
    struct stat status {};
    if (::fstat(fd, &status) != 0) return fail("cannot stat the archive");
    const auto length = static_cast<std::uint64_t>(status.st_size);

    const std::uint8_t* mapped = nullptr;
    if (way == Way::Mmap) {
        void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (address == MAP_FAILED) return fail("cannot map the archive");
        mapped = static_cast<const std::uint8_t*>(address);
    }
    const Archive archive(fd, length, way, mapped);

    std::array<std::uint8_t, HEADER_SIZE> header;
    if (!archive.read_exact(HEADER_OFFSET, header)) return fail("the header is cut short");
    const std::uint32_t block_size =
        load_u32(header.data() + HEADER_BLOCK_SIZE_POSITION - HEADER_OFFSET);
    const std::uint32_t root =
        load_u32(header.data() + HEADER_ROOT_OFFSET_POSITION - HEADER_OFFSET);

    const auto found = walk(archive, block_size, root);
    if (!found) return fail("a directory node cannot be read");
    if (!*found) return fail("0x09000001 is not in the directory");

    const Found& entry = **found;
    if (entry.size > length) return fail("0x09000001 is larger than the archive");
    std::vector<std::uint8_t> raw(entry.size);
    if (!gather_chain(archive, block_size, entry.offset, raw)) {
        return fail("0x09000001 cannot be read");
    }
    const bool compressed = (entry.bit_flags & marrowvale_dat::DatFileEntry::COMPRESSED) != 0;
    const std::vector<std::uint8_t> bytes =
        compressed ? marrowvale_dat::utils::decompress_lrs(raw) : std::move(raw);
    std::printf("0x09000001: %zu bytes\n", bytes.size());
    return 0;
}
