// SPDX-License-Identifier: MIT
#include <marrowvale_dat/file_reader.hpp>

#include "database_core.hpp"
#include "file_source.hpp"
#include "stored_chain.hpp"

#include <marrowvale_common/try.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace marrowvale_dat {

namespace detail {

namespace {

// A compressed file, decompressed when it was opened.
class DecodedFile final : public FileSource {
public:
    explicit DecodedFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // read_at clips against this value, so it has to be the decompressed length, not the length
    // stored in the archive.
    std::uint64_t size() const override { return bytes_.size(); }
    std::expected<void, DatError> read_within(std::uint64_t offset,
                                              std::span<std::uint8_t> out) const override {
        // memcpy checks no bounds; the caller must keep offset plus out.size() within size(), as
        // read_at does by clipping first.
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return {};
    }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::expected<std::unique_ptr<const FileSource>, DatError> open_file_source(
    std::shared_ptr<const DatabaseCore> core, std::uint32_t id, FileReaderOptions options) {
    const DatFileEntry* found = core->files().find(id);
    if (found == nullptr) return std::unexpected(error::NotFound{id});
    // A raw request for a compressed file also goes this way, so its reader yields the stored
    // bytes undecoded.
    if (!found->is_compressed() || options.raw) return StoredChain::open(std::move(core), *found);
    // The whole file is fetched here, so a failure is reported on opening, and later reads only
    // copy from memory.
    MARROWVALE_TRY(bytes, core->fetch(id, nullptr));
    return std::make_unique<DecodedFile>(std::move(*bytes));
}

}  // namespace detail

FileReader::FileReader(std::unique_ptr<const detail::FileSource> source)
    : source_(std::move(source)) {}
// Deleting through unique_ptr needs the complete FileSource, which file_source.hpp supplies here.
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;
FileReader::~FileReader() = default;

std::uint64_t FileReader::size() const { return source_->size(); }

std::expected<std::size_t, DatError> FileReader::read_at(std::uint64_t offset,
                                                         std::span<std::uint8_t> out) const {
    const std::uint64_t size = source_->size();
    // Testing offset first keeps size - offset below from wrapping around.
    if (offset >= size || out.empty()) return 0;
    // With size 100, offset 90 and a 32-byte out, count is 10 and the rest of out stays untouched.
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size - offset));
    MARROWVALE_TRY(read, source_->read_within(offset, out.first(count)));
    return count;
}

}  // namespace marrowvale_dat
