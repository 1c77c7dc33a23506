// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/dat_database.hpp>
#include "archive_file.hpp"

#include <expected>

namespace marrowvale_dat::detail {

// The archive's header, read in one call from its fixed place in the file.
std::expected<DatHeader, ReadError> read_header(const ArchiveFile& file);

}  // namespace marrowvale_dat::detail
