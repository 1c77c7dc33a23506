// SPDX-License-Identifier: MIT
#pragma once

// A file's bytes as the Archive's reads give them: decompressed, or as stored (raw). Called
// without the GIL.

#include <marrowvale_dat/dat_database.hpp>

#include <cstdint>
#include <expected>
#include <vector>

namespace marrowvale_python {

std::expected<std::vector<std::uint8_t>, marrowvale_dat::DatError> fetch_file(
    const marrowvale_dat::DatDatabase& database, std::uint32_t id, bool raw);

}  // namespace marrowvale_python
