// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/block_budget.hpp>
#include <marrowvale_dat/dat_database.hpp>

#include <cstdint>
#include <expected>
#include <vector>

namespace marrowvale_tool {

// The reads of one pass over many files of the archive (verify, extract, ls --long, the
// directory walk of info). One reader serves the whole pass, shared by its threads, and every
// block chain the pass reads goes through read_chain, against one block budget for the whole
// pass: thousands of damaged entries pointing into one shared chain cannot multiply the work.
class PassReader {
public:
    explicit PassReader(const marrowvale_dat::DatDatabase& database)
        : database_(database), budget_(database.whole_pass_budget()) {}

    // `size` bytes of the block chain from `offset`.
    std::expected<std::vector<std::uint8_t>, marrowvale_dat::DatError> read_chain(
        std::uint32_t offset, std::uint32_t size) const;

    const marrowvale_dat::DatDatabase& database() const { return database_; }

private:
    const marrowvale_dat::DatDatabase& database_;
    // Shared by the pass's threads; atomic.
    mutable marrowvale_dat::BlockBudget budget_;
};

}  // namespace marrowvale_tool
