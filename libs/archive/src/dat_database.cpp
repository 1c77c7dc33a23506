// SPDX-License-Identifier: MIT
#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/file_reader.hpp>

#include "database_core.hpp"
#include "file_source.hpp"

#include <marrowvale_common/try.hpp>

#include <new>

namespace marrowvale_dat {

// Every call goes to the core, which holds what the installed header does not show.
DatDatabase::DatDatabase(std::shared_ptr<detail::DatabaseCore> core) : core_(std::move(core)) {}
// A move hands over the pointer to the core and leaves the source's null. The other members
// dereference it unchecked, so a moved-from database may only be assigned to or destroyed.
DatDatabase::DatDatabase(DatDatabase&&) noexcept = default;
DatDatabase& DatDatabase::operator=(DatDatabase&&) noexcept = default;
DatDatabase::~DatDatabase() = default;

// Opening the file comes first, and a failure there is given `path`. The core then owns the file,
// and from_core() reads through it before a DatDatabase exists.
std::expected<DatDatabase, DatError> DatDatabase::open(const std::filesystem::path& path,
                                                       OpenOptions options) {
    auto file = ArchiveFile::open(path, options.read_path);
    if (!file) return std::unexpected(error::PathError{path, std::move(file.error())});
    return from_core(std::make_unique<detail::DatabaseCore>(std::move(*file)), options);
}

// `path` is not opened here: it just tells the caller which file an error is about.
std::expected<DatDatabase, DatError> DatDatabase::open_descriptor(int descriptor,
                                                                  const std::filesystem::path& path,
                                                                  OpenOptions options) {
    auto file = ArchiveFile::over_descriptor(descriptor, options.read_path);
    if (!file) return std::unexpected(error::PathError{path, std::move(file.error())});
    return from_core(std::make_unique<detail::DatabaseCore>(std::move(*file)), options);
}

// Over memory there is no separate opening step to check, so the errors returned here are those of
// from_core(). `options.read_path` is not handed to the file either.
std::expected<DatDatabase, DatError> DatDatabase::open_memory(std::span<const std::uint8_t> bytes,
                                                              OpenOptions options) {
    return from_core(std::make_unique<detail::DatabaseCore>(ArchiveFile::over_memory(bytes)),
                     options);
}

// Where the three ways of opening meet. The core is opened while this function still owns it
// alone, so a failure destroys it and no half-read database reaches the caller.
std::expected<DatDatabase, DatError> DatDatabase::from_core(
    std::unique_ptr<detail::DatabaseCore> core, const OpenOptions& options) {
    MARROWVALE_TRY(opened, core->open(options));
    return DatDatabase(std::move(core));
}

// One read of the header's bytes, which a mapping would not make cheaper.
std::expected<DatHeader, DatError> DatDatabase::read_header(const std::filesystem::path& path) {
    auto file = ArchiveFile::open(path, ReadPath::Positional);
    if (!file) return std::unexpected(error::PathError{path, std::move(file.error())});
    // A core for this call alone, whose directory is never walked: a header can be read even where
    // the directory is damaged. The header is returned by value, so it outlives the core.
    detail::DatabaseCore core(std::move(*file));
    MARROWVALE_TRY(read, core.read_header());
    return core.header();
}

std::expected<DatHeader, DatError> DatDatabase::read_header_descriptor(
    int descriptor, const std::filesystem::path& path) {
    auto file = ArchiveFile::over_descriptor(descriptor, ReadPath::Positional);
    if (!file) return std::unexpected(error::PathError{path, std::move(file.error())});
    detail::DatabaseCore core(std::move(*file));
    MARROWVALE_TRY(read, core.read_header());
    return core.header();
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::get_file(std::uint32_t id) const {
    return core_->fetch(id, nullptr);
}

// One budget handed to several calls is drawn on by them all, which bounds the blocks they read
// together; the overload without one passes null and has no such bound.
std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::get_file(
    std::uint32_t id, BlockBudget& budget) const {
    return core_->fetch(id, &budget);
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::read_file(std::uint32_t id) const {
    return core_->fetch(id, nullptr);
}

// `out` may be larger than the file, and the count returned says how much of it was filled. A
// buffer too small is an error, not a shortened read.
std::expected<std::size_t, DatError> DatDatabase::read_file(std::uint32_t id,
                                                            std::span<std::uint8_t> out) const {
    return core_->read_file(id, out);
}

// For a compressed file this is the declared length cut to what its stored bytes could produce, so
// it can be far below declared_length() when the prefix is damaged.
std::expected<std::uint64_t, DatError> DatDatabase::file_length(std::uint32_t id) const {
    return core_->file_length(id);
}

std::expected<std::uint32_t, DatError> DatDatabase::declared_length(std::uint32_t id) const {
    return core_->declared_length(id);
}

std::expected<FileReader, DatError> DatDatabase::open_file(std::uint32_t id,
                                                           FileReaderOptions options) const {
    // The shared pointer itself is passed, not a bare reference to the core, so that the source
    // can share ownership of it.
    MARROWVALE_TRY(source, detail::open_file_source(core_, id, options));
    return FileReader(std::move(*source));
}

// Works from a chain's offset and size instead of an id: no index entry is looked up, so none can
// say that the bytes are compressed.
std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::read_file_data(
    std::uint32_t offset, std::uint32_t size) const {
    return core_->read_file_data(offset, size, nullptr);
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::read_file_data(
    std::uint32_t offset, std::uint32_t size, BlockBudget& budget) const {
    return core_->read_file_data(offset, size, &budget);
}

std::expected<PassTotals, DatError> DatDatabase::pass(std::span<const DatFileEntry> selected,
                                                      const PassVisitor& visit,
                                                      const PassOptions& options) const {
    // A file's bytes that cannot be held fail that file alone; this is the pass's own memory.
    try {
        // Only bad_alloc is turned into an error; another exception leaving the core's pass() goes
        // on to the caller.
        return core_->pass(selected, visit, options);
    } catch (const std::bad_alloc&) {
        // Totals come back only on success, so what the pass had counted by then is lost.
        return std::unexpected(DatError(error::IoError{
            error::IoErrorKind::OutOfMemory, "cannot hold what the pass needs", std::nullopt}));
    }
}

// Each call makes a new budget. To bound a series of reads, pass the same object to all of them.
BlockBudget DatDatabase::whole_pass_budget() const { return core_->whole_pass_budget(); }

// The accessors that return references point into the core, so the references must not outlive it.
const DatHeader& DatDatabase::header() const { return core_->header(); }
std::uint64_t DatDatabase::length() const { return core_->file().length(); }
const FileIndex& DatDatabase::files() const { return core_->files(); }
const std::vector<DatFileEntry>& DatDatabase::shadowed() const { return core_->files().shadowed(); }
DirectoryShape DatDatabase::directory_shape() const { return core_->directory_shape(); }
const std::vector<NodeRun>& DatDatabase::node_runs() const { return core_->node_runs(); }
ReadPath DatDatabase::read_path() const { return core_->file().read_path(); }
const std::vector<DirectoryLoss>& DatDatabase::losses() const { return core_->losses(); }
// One recorded loss of any kind is enough; no entry is examined.
bool DatDatabase::may_hold_older_entries() const { return !core_->losses().empty(); }

}  // namespace marrowvale_dat
