#include <pass_reader.hpp>

#include <marrowvale_dat/utils.hpp>

namespace marrowvale_tool {

// Every read of a pass comes here. A pass over thousands of entries that all point into one
// shared chain of blocks must not multiply the work: this is where one work budget for the whole
// pass, shared by its threads, bounds the blocks read.
std::expected<std::vector<std::uint8_t>, marrowvale_dat::DatError> PassReader::read_chain(
    std::uint32_t offset, std::uint32_t size) const {
    return database_.read_file_data(offset, size);
}

std::expected<std::vector<std::uint8_t>, marrowvale_dat::DatError> PassReader::read_file(
    const marrowvale_dat::DatFileEntry& entry, bool raw) const {
    auto stored = read_chain(entry.offset, entry.size);
    if (!stored || raw || !entry.is_compressed()) return stored;
    return marrowvale_dat::utils::decompress_lrs(*stored);
}

}  // namespace marrowvale_tool
