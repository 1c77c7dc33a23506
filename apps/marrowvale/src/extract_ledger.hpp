// SPDX-License-Identifier: MIT
#pragma once

// What became of each file an extract was asked for, kept by the file's position in the
// selection, and the lines to say about them: set from any of the pass's threads, read once the
// pass is done.

#include <marrowvale_tool/context.hpp>

#include <marrowvale_dat/dat_database.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace marrowvale_tool {

// What became of one selected file; each lands in exactly one count of the summary.
enum class Result : std::uint8_t { NotReached, Written, Unchanged, Differs, Refused, Failed };

struct Failure {
    std::uint32_t id;
    std::filesystem::path path;  // what the message is about: the archive, or the file written
    std::string message;
    std::optional<marrowvale_dat::DatError> error;
};

// An alias to link once the pass is done, by position.
struct PendingLink {
    std::size_t alias = 0;
    std::size_t original = 0;

    friend auto operator<=>(const PendingLink&, const PendingLink&) = default;
};

struct LedgerOptions {
    bool verbose = false;  // a line for each file written
    bool quiet = false;    // the summary only when a file was neither written nor unchanged
};

class ExtractLedger {
public:
    // `entries`, in ascending id order, outlive the ledger.
    explicit ExtractLedger(std::span<const marrowvale_dat::DatFileEntry> entries)
        : entries_(entries), results_(entries.size()) {}

    // Each file is handed over once, so each thread sets results of its own.
    void set(std::size_t position, Result result) { results_[position] = result; }
    Result result(std::size_t position) const { return results_[position]; }

    void fail(std::size_t position, Failure failure) {
        set(position, Result::Failed);
        report(std::move(failure));
    }
    void report(Failure failure);
    // Lines that come before those about files of the same id.
    void report_first(std::vector<Failure> lines);

    // `alias` is to be linked to the file of `original`, a lower id of the selection.
    void add_alias(std::size_t alias, std::uint32_t original);
    // The aliases found, in ascending id order.
    std::vector<PendingLink> aliases() const;

    // Failures in id order, the files written in `folder` when verbose, then the summary line;
    // whether every file is now there with the archive's bytes.
    bool write(const Context& context, std::uint64_t missing, const std::filesystem::path& folder,
               LedgerOptions options) const;

private:
    std::span<const marrowvale_dat::DatFileEntry> entries_;
    std::vector<Result> results_;  // by position
    mutable std::mutex mutex_;
    std::vector<Failure> failures_;
    std::vector<PendingLink> aliases_;
};

}  // namespace marrowvale_tool
