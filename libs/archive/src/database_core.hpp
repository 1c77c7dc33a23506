// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/dat_database.hpp>

#include "archive_file.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace marrowvale_dat::detail {

struct ReadWindow;
class ChainObserver;
class FileRoom;
class StoredChain;

// What an open DatDatabase is: the archive's file, its header, the index its directory gives,
// and the reads over them. DatDatabase holds one and hands every call to it, so that none of this
// is part of the installed headers. Built whole by open() and never changed afterwards.
class DatabaseCore {
public:
    explicit DatabaseCore(ArchiveFile file) : file_(std::move(file)) {}

    // Reads the header, then walks the directory unless only the header is wanted.
    std::expected<void, DatError> open(const OpenOptions& options);
    std::expected<void, DatError> read_header();

    std::expected<std::vector<std::uint8_t>, DatError> fetch(std::uint32_t id,
                                                             BlockBudget* budget) const;
    std::expected<std::size_t, DatError> read_file(std::uint32_t id,
                                                   std::span<std::uint8_t> out) const;
    std::expected<std::uint64_t, DatError> file_length(std::uint32_t id) const;
    std::expected<std::uint32_t, DatError> declared_length(std::uint32_t id) const;
    std::expected<std::vector<std::uint8_t>, DatError> read_file_data(std::uint32_t offset,
                                                                      std::uint32_t size,
                                                                      BlockBudget* budget) const;
    std::expected<PassTotals, DatError> pass(std::span<const DatFileEntry> selected,
                                             const PassVisitor& visit,
                                             const PassOptions& options) const;
    BlockBudget whole_pass_budget() const;

    const ArchiveFile& file() const { return file_; }
    const DatHeader& header() const { return header_; }
    const FileIndex& files() const { return files_; }
    DirectoryShape directory_shape() const { return shape_; }
    const std::vector<NodeRun>& node_runs() const { return node_runs_; }
    const std::vector<DirectoryLoss>& losses() const { return losses_; }

private:
    friend class StoredChain;  // walks a file's chain a part at a time, as gather_chain walks it

    // Who shares a budget of blocks, which words the error when it runs out.
    enum class BudgetOf : std::uint8_t { Walk, Pass };

    // How many of a chain's bytes the caller looks at, told from the bytes gathered so far.
    using BytesUsed = std::size_t (*)(std::span<const std::uint8_t> gathered);
    // How a chain is gathered. Blocks come from `budget` too when there is one. With `used`, the
    // bytes past those the caller looks at are not read where they lie inside the file: the
    // chain fails or succeeds as it would reading them, but the output holds only the bytes
    // used. A `window` kept across chains reads chains laid one after the other in large reads;
    // an `observer` is told each run of bytes before it is read, and may stop the chain there.
    // With `discard`, the chain is read as for that many bytes, which go nowhere. Once `stop` is
    // set the chain ends at its next block, as if the observer had stopped it.
    struct ChainOptions {
        ReadPath via = ReadPath::Positional;
        BlockBudget* budget = nullptr;
        BudgetOf owner = BudgetOf::Pass;
        BytesUsed used = nullptr;
        ReadWindow* window = nullptr;
        ChainObserver* observer = nullptr;
        std::size_t discard = 0;
        const std::atomic<bool>* stop = nullptr;
    };

    std::expected<void, DatError> read_directory(bool salvage);
    std::expected<void, DatError> read_node(std::uint32_t offset, bool salvage);
    // The one way a file is read: its chain gathered (a stored file's straight into the room),
    // then decompressed into the room when its entry says so. The number of bytes put there.
    std::expected<std::size_t, DatError> read_entry(const DatFileEntry& entry, BlockBudget* budget,
                                                    FileRoom& room) const;
    // `who` tells errors what the chain belongs to.
    std::expected<std::vector<std::uint8_t>, DatError> read_chain(std::uint32_t offset,
                                                                  std::uint32_t size,
                                                                  BlockBudget* budget,
                                                                  const ErrorSite& who) const;
    // Fills `out` from the chain at `offset`: read_file_data without the allocation. False when
    // the observer stopped it.
    std::expected<bool, DatError> gather_chain(std::uint32_t offset, std::span<std::uint8_t> out,
                                               const ErrorSite& who, const ChainOptions& how) const;
    // Io ("failed to fill whole buffer") for a chain of `who` from `offset` that cannot fit.
    DatError chain_past_end(std::uint32_t offset, const ErrorSite& who) const;
    DatError budget_exceeded(std::uint32_t offset, std::uint64_t total, BudgetOf owner) const;
    bool within_file(std::uint64_t offset, std::uint64_t size) const;
    bool inside_file(std::uint32_t block, std::uint64_t size) const;
    std::uint64_t most_chain_blocks() const;
    std::uint64_t most_chain_bytes() const;

    ArchiveFile file_;
    DatHeader header_;
    FileIndex files_;
    DirectoryShape shape_;
    std::vector<NodeRun> node_runs_;
    std::vector<DirectoryLoss> losses_;
};

}  // namespace marrowvale_dat::detail
