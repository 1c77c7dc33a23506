#include "pass_reader.hpp"

#include <marrowvale_dat/utils.hpp>

namespace marrowvale_tool {

std::expected<std::vector<std::uint8_t>, marrowvale_dat::DatError> PassReader::read_chain(
    std::uint32_t offset, std::uint32_t size) const {
    return database_.read_file_data(offset, size, budget_);
}

std::expected<std::vector<std::uint8_t>, marrowvale_dat::DatError> PassReader::read_file(
    const marrowvale_dat::DatFileEntry& entry, bool raw) const {
    auto stored = read_chain(entry.offset, entry.size);
    if (!stored || raw || !entry.is_compressed()) return stored;
    return marrowvale_dat::utils::decompress_lrs(*stored);
}

}  // namespace marrowvale_tool
