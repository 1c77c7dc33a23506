// SPDX-License-Identifier: MIT
#include "file_reads.hpp"

namespace marrowvale_python {

using marrowvale_dat::DatError;

// Reads a file's contents through read_file or, for raw, looks up the entry and reads its stored
// bytes by offset and size, giving NotFound when the index lacks the id.
std::expected<std::vector<std::uint8_t>, DatError> fetch_file(
    const marrowvale_dat::DatDatabase& database, std::uint32_t id, bool raw) {
    if (!raw) return database.read_file(id);
    const marrowvale_dat::DatFileEntry* entry = database.files().find(id);
    if (entry == nullptr) return std::unexpected(DatError(marrowvale_dat::error::NotFound{id}));
    return database.read_file_data(entry->offset, entry->size);
}

}  // namespace marrowvale_python
