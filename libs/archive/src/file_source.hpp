// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/dat_database.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>

namespace marrowvale_dat::detail {

class DatabaseCore;

// What a FileReader reads from: the bytes of one file, however they are held.
class FileSource {
public:
    virtual ~FileSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads within the file only: `offset` below size(), and `out` no longer than what follows.
    virtual std::expected<void, DatError> read_within(std::uint64_t offset,
                                                      std::span<std::uint8_t> out) const = 0;
};

// The source for file `id` of `core`, as DatDatabase::open_file describes it.
std::expected<std::unique_ptr<const FileSource>, DatError> open_file_source(
    std::shared_ptr<const DatabaseCore> core, std::uint32_t id, FileReaderOptions options);

}  // namespace marrowvale_dat::detail
