// SPDX-License-Identifier: MIT
#include "pass_reader.hpp"

namespace marrowvale_tool {

// Passes the same budget_ with each chain, so the limit spans calls instead of starting afresh.
std::expected<std::vector<std::uint8_t>, marrowvale_dat::DatError> PassReader::read_chain(
    std::uint32_t offset, std::uint32_t size) const {
    return database_.read_file_data(offset, size, budget_);
}

}  // namespace marrowvale_tool
