// SPDX-License-Identifier: MIT
#include "database_core.hpp"

#include "decompress_into.hpp"
#include "header_region.hpp"

#include <marrowvale_common/try.hpp>

#include <fmt/format.h>

#include <array>
#include <cstring>

namespace marrowvale_dat::detail {

namespace {

// The caller's buffer, which a file may not fit.
class BufferRoom final : public FileRoom {
public:
    // Keeps a view of the caller's buffer, which must outlive the room; `id` serves the error text
    // alone.
    BufferRoom(std::uint32_t id, std::span<std::uint8_t> buffer) : id_(id), buffer_(buffer) {}
    std::expected<std::span<std::uint8_t>, DatError> room_for(std::uint64_t length) override {
        if (length > buffer_.size()) {
            return std::unexpected(error::Other{fmt::format(
                "file 0x{:08X} needs a buffer of {} bytes, and the buffer given holds {}", id_,
                length, buffer_.size())});
        }
        // Exactly the length asked for, even when there is more: a 10-byte file in a 16-byte
        // buffer gets the first 10 bytes.
        return buffer_.first(static_cast<std::size_t>(length));
    }

private:
    std::uint32_t id_;
    std::span<std::uint8_t> buffer_;
};

ErrorSite file_site(const DatFileEntry& entry) {
    return {.subject = ErrorSite::Subject::File,
            .id = entry.id,
            .chain = entry.offset,
            .size = entry.size};
}

std::uint32_t prefix_word(std::span<const std::uint8_t, 4> prefix) {
    std::uint32_t word;
    // Copied because the bytes need not be aligned for a word. The host's byte order is used, as
    // decompressed_length() does on the same prefix, so both see one length.
    std::memcpy(&word, prefix.data(), sizeof word);
    return word;
}

}  // namespace

std::expected<void, DatError> DatabaseCore::open(const OpenOptions& options) {
    MARROWVALE_TRY(header, read_header());
    // Reached only with a good header; `salvage` affects the directory walk, not the header.
    return read_directory(options.salvage);
}

std::expected<void, DatError> DatabaseCore::read_header() {
    auto header = detail::read_header(file_);
    if (!header) {
        return std::unexpected(
            DatError(std::move(header.error()), {.subject = ErrorSite::Subject::Header,
                                                 .offset = DatHeader::HEADER_OFFSET,
                                                 .archive_length = file_.length()}));
    }
    // Set only on success, so a failed read leaves the header as it was.
    header_ = *header;
    return {};
}

// No two chains of a sound archive share a block, and each chain's last block may be part-filled.
BlockBudget DatabaseCore::whole_pass_budget() const {
    // With room for 1000 blocks and 30 files in the index, the budget is 1030.
    return BlockBudget(most_chain_blocks() + files_.size());
}

std::expected<std::vector<std::uint8_t>, DatError> DatabaseCore::fetch(std::uint32_t id,
                                                                       BlockBudget* budget) const {
    const DatFileEntry* found = files_.find(id);
    if (found == nullptr) return std::unexpected(error::NotFound{id});
    std::vector<std::uint8_t> bytes;
    // The room grows `bytes` itself, so the data lands in the vector that is returned.
    VectorRoom room(bytes, file_site(*found), found->is_compressed());
    MARROWVALE_TRY(written, read_entry(*found, budget, room));
    // A damaged stream may end early: with room for 500 bytes and 320 written, the tail of 180 is
    // cut off.
    bytes.resize(*written);
    return bytes;
}

std::expected<std::size_t, DatError> DatabaseCore::read_file(std::uint32_t id,
                                                             std::span<std::uint8_t> out) const {
    const DatFileEntry* found = files_.find(id);
    if (found == nullptr) return std::unexpected(error::NotFound{id});
    BufferRoom room(id, out);
    // The room is asked for before anything is written, so an `out` that is too small is left
    // untouched.
    return read_entry(*found, nullptr, room);
}

std::expected<std::uint64_t, DatError> DatabaseCore::file_length(std::uint32_t id) const {
    MARROWVALE_TRY(declared, declared_length(id));
    // Not checked for null: declared_length() has already failed for an id that is not in the
    // index.
    const DatFileEntry& entry = *files_.find(id);
    if (!entry.is_compressed() || entry.size < 4) return entry.size;
    // With 38 stored bytes, 34 follow the prefix and can give at most (34 / 17 + 1) * 136 = 408
    // bytes, so a declared length of 1000000 becomes 408.
    return decompressed_length(*declared, entry.size);
}

std::expected<std::uint32_t, DatError> DatabaseCore::declared_length(std::uint32_t id) const {
    const DatFileEntry* found = files_.find(id);
    if (found == nullptr) return std::unexpected(error::NotFound{id});
    const DatFileEntry& entry = *found;
    // Under 4 stored bytes there is no whole prefix, and decompress_into() copies such a file as
    // it is, so its stored size is its length.
    if (!entry.is_compressed() || entry.size < 4) return entry.size;
    std::array<std::uint8_t, 4> prefix;
    // Gathers the prefix alone, so damage further along the chain does not show here.
    MARROWVALE_TRY(
        gathered, gather_chain(entry.offset, prefix, file_site(entry), {.via = file_.read_path()}));
    return prefix_word(prefix);
}

std::expected<std::size_t, DatError> DatabaseCore::read_entry(const DatFileEntry& entry,
                                                              BlockBudget* budget,
                                                              FileRoom& room) const {
    const ErrorSite who = file_site(entry);
    if (!entry.is_compressed()) {
        // Checked before the room is asked for, so that a damaged size cannot cause an allocation
        // larger than any chain could fill.
        if (entry.size > most_chain_bytes())
            return std::unexpected(chain_past_end(entry.offset, who));
        MARROWVALE_TRY(out, room.room_for(entry.size));
        MARROWVALE_TRY(gathered, gather_chain(entry.offset, out->first(entry.size), who,
                                              {.via = file_.read_path(), .budget = budget}));
        return entry.size;
    }
    // The decoder needs the stored bytes in one piece, and their prefix sets the length of the
    // room, so the whole chain is read first.
    MARROWVALE_TRY(stored, read_chain(entry.offset, entry.size, budget, who));
    return decompress_into(*stored, room);
}

}  // namespace marrowvale_dat::detail
