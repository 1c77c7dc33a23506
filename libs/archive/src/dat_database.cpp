#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/utils.hpp>

#include <marrowvale_common/try.hpp>

#include "header_region.hpp"

namespace marrowvale_dat {

namespace {

std::expected<DatHeader, DatError> header_of(const ArchiveFile& file) {
    auto header = detail::read_header(file);
    if (!header) {
        return std::unexpected(
            DatError(std::move(header.error()), {.subject = ErrorSite::Subject::Header,
                                                 .offset = DatHeader::HEADER_OFFSET,
                                                 .archive_length = file.length()}));
    }
    return *header;
}

}  // namespace

std::expected<DatDatabase, DatError> DatDatabase::open(const std::filesystem::path& path,
                                                       OpenOptions options) {
    auto file = ArchiveFile::open(path, options.read_path);
    if (!file) return std::unexpected(error::PathError{path, std::move(file.error())});
    MARROWVALE_TRY(header, header_of(*file));

    DatDatabase database(std::move(*file), *header);
    MARROWVALE_TRY(walked, database.read_directory(options.salvage));
    return database;
}

// One read of the header's bytes, which a mapping would not make cheaper.
std::expected<DatHeader, DatError> DatDatabase::read_header(const std::filesystem::path& path) {
    auto file = ArchiveFile::open(path, ReadPath::Positional);
    if (!file) return std::unexpected(error::PathError{path, std::move(file.error())});
    return header_of(*file);
}

// No two chains of a sound archive share a block, and each chain's last block may be part-filled.
BlockBudget DatDatabase::whole_pass_budget() const {
    return BlockBudget(most_chain_blocks() + files_.size());
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::get_file(std::uint32_t id) const {
    return fetch(id, nullptr);
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::get_file(
    std::uint32_t id, BlockBudget& budget) const {
    return fetch(id, &budget);
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::fetch(std::uint32_t id,
                                                                      BlockBudget* budget) const {
    const DatFileEntry* found = files_.find(id);
    if (found == nullptr) return std::unexpected(error::NotFound{id});
    const DatFileEntry& entry = *found;
    auto raw = read_chain(
        entry.offset, entry.size, budget,
        {.subject = ErrorSite::Subject::File, .id = id, .chain = entry.offset, .size = entry.size});
    if (!raw || !entry.is_compressed()) return raw;
    return utils::decompress_lrs(*raw);
}

}  // namespace marrowvale_dat
