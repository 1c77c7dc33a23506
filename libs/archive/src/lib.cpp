#include <marrowvale_dat/byte_cursor.hpp>
#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/utils.hpp>

#include "header_reader.hpp"
#include "positional_read.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace marrowvale_dat {

using error::IoError;

namespace {

constexpr std::uint32_t NODE_SIZE = 1716;
constexpr std::uint32_t BRANCH_COUNT = 62;
constexpr std::uint32_t ENTRY_COUNT_OFFSET = BRANCH_COUNT * 4;
constexpr std::uint32_t ENTRIES_OFFSET = ENTRY_COUNT_OFFSET + 4;

std::uint32_t load_u32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The header's 80 bytes as read from the file. A field that runs past them fails with the end of
// data, or with the operating system's error when the read itself failed there.
class HeaderRegion {
public:
    HeaderRegion(std::vector<std::uint8_t> bytes, std::optional<IoError> read_failure)
        : cursor_(std::move(bytes)), read_failure_(std::move(read_failure)) {}

    std::expected<std::uint64_t, IoError> stream_position() const {
        return DatHeader::HEADER_OFFSET + cursor_.position();
    }
    std::expected<void, IoError> seek(std::uint64_t position) {
        cursor_.set_position(position - DatHeader::HEADER_OFFSET);
        return {};
    }
    std::expected<std::uint32_t, ReadError> read_u32() { return or_read_failure(cursor_.read_u32()); }
    template <std::size_t N>
    std::expected<std::array<std::uint8_t, N>, ReadError> read_array() {
        return or_read_failure(cursor_.read_array<N>());
    }

private:
    template <class T>
    std::expected<T, ReadError> or_read_failure(std::expected<T, ReadError> result) const {
        if (!result && read_failure_) return std::unexpected(ReadError{*read_failure_, {}, {}});
        return result;
    }

    ByteCursor cursor_;
    std::optional<IoError> read_failure_;
};

std::expected<DatHeader, ReadError> read_header(int fd) {
    std::vector<std::uint8_t> bytes(DatHeader::SIZE);
    std::optional<IoError> read_failure;
    auto got = detail::read_up_to_at(fd, DatHeader::HEADER_OFFSET, bytes);
    if (got) {
        bytes.resize(*got);
    } else {
        bytes.clear();
        read_failure = std::move(got.error());
    }
    HeaderRegion region(std::move(bytes), std::move(read_failure));
    return detail::read_dat_header(region);
}

DatFileEntry read_entry(const std::uint8_t* bytes) {
    return DatFileEntry{
        .bit_flags = load_u32(bytes),
        .id = load_u32(bytes + 4),
        .offset = load_u32(bytes + 8),
        .size = load_u32(bytes + 12),
        .timestamp = load_u32(bytes + 16),
        .version = load_u32(bytes + 20),
    };
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<DatDatabase, DatError> DatDatabase::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::unexpected(error::PathError{path, IoError::from_errno(errno)});
    FileHandle file(fd);

    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::unexpected(IoError::from_errno(errno));

    auto header = read_header(fd);
    if (!header) return std::unexpected(std::move(header.error()));

    // A directory, a device or a pipe has no meaningful length; its reads fail on their own.
    const std::uint64_t length = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    DatDatabase database(std::move(file), length, *header);
    if (auto walked = database.read_directory(); !walked) {
        return std::unexpected(std::move(walked.error()));
    }
    return database;
}

std::expected<void, DatError> DatDatabase::read_directory() {
    return read_node(header_.root_offset);
}

// Walks the subtree at `offset` depth first, a node's own entries before its children and the
// children from index 0 upwards, so that of two entries with one id the later one in this order
// wins. An explicit stack keeps a deep (damaged) tree from exhausting the call stack, and each node
// is read at most once: a real tree never reaches a node twice, so a loop or a shared child is
// damage, and the walk's work stays bounded by the archive's size.
std::expected<void, DatError> DatDatabase::read_node(std::uint32_t offset) {
    // Nodes of a sound archive never overlap, and each takes at least NODE_SIZE bytes.
    const std::uint64_t most_nodes = archive_length_ / NODE_SIZE + 1;
    std::unordered_set<std::uint32_t> visited;
    std::vector<std::uint32_t> pending{offset};
    while (!pending.empty()) {
        const std::uint32_t node_offset = pending.back();
        pending.pop_back();
        if (node_offset == 0) continue;
        if (!visited.insert(node_offset).second) {
            return std::unexpected(error::Corruption{fmt::format(
                "directory node at offset {} is reached a second time", node_offset)});
        }
        if (visited.size() > most_nodes) {
            return std::unexpected(error::Corruption{fmt::format(
                "directory has more than {} nodes, more than an archive of {} bytes can hold",
                most_nodes, archive_length_)});
        }

        auto node = read_file_data(node_offset, NODE_SIZE);
        if (!node) return std::unexpected(std::move(node.error()));
        const std::uint8_t* bytes = node->data();

        const std::uint32_t entry_count = load_u32(bytes + ENTRY_COUNT_OFFSET);
        for (std::uint32_t i = 0; i < entry_count; ++i) {
            const std::uint64_t at = ENTRIES_OFFSET + std::uint64_t{i} * DatFileEntry::SIZE;
            if (at + DatFileEntry::SIZE > NODE_SIZE) {
                return std::unexpected(
                    ReadError::end_of_data().with_context(DatFileEntry::bit_flags_site));
            }
            const DatFileEntry entry = read_entry(bytes + at);
            files_.insert_or_assign(entry.id, entry);
        }

        // A leaf's other branch words mean nothing; an inner node has entry_count + 1 children.
        if (load_u32(bytes) == 0) continue;
        const std::uint32_t last_child = std::min(entry_count, BRANCH_COUNT - 1);
        for (std::uint32_t j = last_child + 1; j-- > 0;) {
            pending.push_back(load_u32(bytes + 4 * j));
        }
    }
    return {};
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::read_file_data(
    std::uint32_t offset, std::uint32_t size) const {
    if (size == 0) return std::vector<std::uint8_t>{};

    const std::uint32_t block_size = header_.block_size;
    // Data bytes a block carries after its next-block word; below 4 this wraps to a huge number.
    const std::uint32_t block_data = block_size - 4;
    // A sound chain never visits more blocks than the archive holds; a longer one loops.
    const std::uint64_t most_blocks = archive_length_ / std::max<std::uint32_t>(block_size, 1) + 1;
    // All but the last block give at most block_data bytes; the last reads on to the file's end.
    const std::uint64_t most_bytes =
        block_data != 0 && (most_blocks - 1) > (UINT64_MAX - archive_length_) / block_data
            ? UINT64_MAX
            : (most_blocks - 1) * block_data + archive_length_;
    if (size > most_bytes) return std::unexpected(IoError::unexpected_eof());

    std::vector<std::uint8_t> out(size);
    std::uint32_t remaining = size;
    std::uint32_t written = 0;
    std::uint32_t block = offset;
    for (std::uint64_t visited = 1;; ++visited) {
        if (visited > most_blocks) {
            return std::unexpected(error::Corruption{fmt::format(
                "block chain from offset {} visits more than the {} blocks the archive holds",
                offset, most_blocks)});
        }
        std::uint8_t word[4];
        if (auto got = detail::read_exact_at(file_.fd(), block, word); !got) {
            return std::unexpected(std::move(got.error()));
        }
        const std::uint32_t next = load_u32(word);
        const std::uint32_t data_at = block + 4;  // 32-bit arithmetic, as the format computes it
        if (next == 0) {
            // The last block supplies everything still missing, even past its own end.
            auto got = detail::read_exact_at(file_.fd(), data_at,
                                             std::span(out).subspan(written, remaining));
            if (!got) return std::unexpected(std::move(got.error()));
            return out;
        }
        const std::uint32_t take = std::min(remaining, block_data);
        if (take != 0) {
            auto got =
                detail::read_exact_at(file_.fd(), data_at, std::span(out).subspan(written, take));
            if (!got) return std::unexpected(std::move(got.error()));
        }
        remaining -= take;
        if (remaining == 0) return out;
        written += take;
        block = next;
    }
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::get_file(std::uint32_t id) const {
    const auto found = files_.find(id);
    if (found == files_.end()) return std::unexpected(error::NotFound{id});
    const DatFileEntry& entry = found->second;
    auto raw = read_file_data(entry.offset, entry.size);
    if (!raw || !entry.is_compressed()) return raw;
    return utils::decompress_lrs(*raw);
}

}  // namespace marrowvale_dat
