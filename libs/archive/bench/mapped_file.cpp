#include "mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace marrowvale_bench {

namespace {

constexpr std::uint32_t HEADER_BLOCK_SIZE_AT = 320 + 4;
constexpr std::uint32_t HEADER_ROOT_OFFSET_AT = 320 + 32;
constexpr std::uint32_t NODE_SIZE = 1716;
constexpr std::uint32_t BRANCH_COUNT = 62;
constexpr std::uint32_t NODE_COUNT_AT = 248;

std::uint32_t load_u32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

[[noreturn]] void fail(const std::filesystem::path& path, const char* what) {
    throw std::runtime_error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) fail(path, "cannot open");
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        ::close(fd_);
        fail(path, "cannot stat");
    }
    size_ = static_cast<std::size_t>(status.st_size);
    void* address = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (address == MAP_FAILED) {
        ::close(fd_);
        fail(path, "cannot map");
    }
    data_ = static_cast<const std::uint8_t*>(address);
}

MappedFile::~MappedFile() {
    ::munmap(const_cast<std::uint8_t*>(data_), size_);
    ::close(fd_);
}

bool gather_chain_mapped(std::span<const std::uint8_t> file, std::uint32_t block_size,
                         std::uint32_t offset, std::span<std::uint8_t> out) {
    const std::size_t block_data = block_size - 4;
    std::size_t written = 0;
    std::uint64_t block = offset;
    while (written < out.size()) {
        if (block + 4 > file.size()) return false;
        const std::uint32_t next = load_u32(file.data() + block);
        const std::size_t missing = out.size() - written;
        // The last block of a chain supplies everything still missing.
        const std::size_t take = next == 0 ? missing : std::min(missing, block_data);
        if (take > file.size() - block - 4) return false;
        std::memcpy(out.data() + written, file.data() + block + 4, take);
        written += take;
        block = next;
    }
    return true;
}

WalkResult walk_directory_mapped(std::span<const std::uint8_t> file) {
    WalkResult result;
    if (file.size() < 400) return {0, 0, false};
    const std::uint64_t most_nodes = file.size() / NODE_SIZE + 1;
    const std::uint32_t block_size = load_u32(file.data() + HEADER_BLOCK_SIZE_AT);
    std::vector<std::uint32_t> pending{load_u32(file.data() + HEADER_ROOT_OFFSET_AT)};
    std::array<std::uint8_t, NODE_SIZE> node;
    while (!pending.empty()) {
        const std::uint32_t offset = pending.back();
        pending.pop_back();
        if (offset == 0) continue;
        if (++result.nodes > most_nodes || !gather_chain_mapped(file, block_size, offset, node)) {
            result.ok = false;
            return result;
        }
        const std::uint32_t count = load_u32(node.data() + NODE_COUNT_AT);
        result.entries += count;
        if (load_u32(node.data()) == 0) continue;  // a leaf
        const std::uint32_t last_child = std::min(count, BRANCH_COUNT - 1);
        for (std::uint32_t j = last_child + 1; j-- > 0;) {
            pending.push_back(load_u32(node.data() + 4 * j));
        }
    }
    return result;
}

}  // namespace marrowvale_bench
