// SPDX-License-Identifier: MIT
// Any bytes as an archive file, opened on every read path, then every file of its index fetched
// in one pass with one budget of blocks, and read again in a whole-archive pass. The paths differ
// only in how bytes reach the reader, so they must agree on everything: the header, the index, and
// each fetch's bytes or error. Work must stay in proportion to the input: opening reads no more
// blocks than the input holds plus one per node it can hold, and the pass no more than its budget,
// which is no more than the input holds plus one per file. The whole-archive pass reads each block
// once at most, plus one per file where it finds the file sharing bytes, and gives what single
// fetches give for every file it reads. A small input that makes the reader work out of proportion
// fails here, where a time-out would never fire.
//
// Each file is read again through a FileReader, in chunks, the last one first: the chunks give the
// bytes get_file gives, or, where get_file fails, every chunk that fails gives that same error.
//
// Opened in salvage mode too, the input must agree with the whole open: where that succeeds, the
// same index and no loss; where the header fails, the same error; otherwise a first loss with the
// error the whole open gave. Salvaging keeps to the same bound of blocks, keeps no more entries
// than the nodes an input of its length can hold have room for, and tells two losses per node at
// most.

#include "fuzz_failure.hpp"
#include "memory_file.hpp"

#include "detail/blocks_read.hpp"

#include <marrowvale_dat/block_budget.hpp>
#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/directory_loss.hpp>
#include <marrowvale_dat/file_reader.hpp>
#include <marrowvale_dat/format.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace {

using marrowvale_dat::BlockBudget;
using marrowvale_dat::DatDatabase;
using marrowvale_dat::DatError;
using marrowvale_dat::ReadPath;
using marrowvale_dat::detail::blocks_read_on_this_thread;
using marrowvale_fuzz::fail;

using marrowvale_dat::format::HEADER_BLOCK_SIZE_POSITION;
using marrowvale_dat::format::MAX_NODE_ENTRIES;
using marrowvale_dat::format::NODE_SIZE;

// The blocks an input of this length holds, with the block size its header names (1 when it has
// none): more than any set of disjoint chains can visit.
std::uint64_t blocks_held(std::span<const std::uint8_t> input) {
    std::uint32_t block_size = 0;
    if (input.size() >= HEADER_BLOCK_SIZE_POSITION + sizeof block_size) {
        std::memcpy(&block_size, input.data() + HEADER_BLOCK_SIZE_POSITION, sizeof block_size);
    }
    return input.size() / std::max<std::uint32_t>(block_size, 1) + 1;
}

// A fetch or an open, reduced to what must match: the value, or the error's debug form.
template <class T>
std::expected<T, std::string> comparable(std::expected<T, DatError> result) {
    if (result) return std::move(*result);
    return std::unexpected(marrowvale_dat::error::debug_string(result.error()));
}

std::string describe(const std::expected<std::vector<std::uint8_t>, std::string>& fetched) {
    return fetched ? fmt::format("{} bytes", fetched->size()) : fetched.error();
}

// Opens the input on one path, failing the run when opening reads more blocks than it may.
std::expected<DatDatabase, DatError> open_within_bound(const marrowvale_fuzz::MemoryFile& file,
                                                       std::span<const std::uint8_t> input,
                                                       ReadPath read_path, bool salvage = false) {
    const std::uint64_t before = blocks_read_on_this_thread();
    auto opened = DatDatabase::open(file.path(), {.read_path = read_path, .salvage = salvage});
    const std::uint64_t read = blocks_read_on_this_thread() - before;
    const std::uint64_t bound = blocks_held(input) + input.size() / NODE_SIZE + 1;
    if (read > bound) {
        fail(fmt::format("opening read {} blocks, more than the {} an input of {} bytes allows",
                         read, bound, input.size()));
    }
    return opened;
}

void check_salvage(const marrowvale_fuzz::MemoryFile& file, std::span<const std::uint8_t> input,
                   const std::expected<DatDatabase, DatError>& whole) {
    const auto salvaged = open_within_bound(file, input, ReadPath::Positional, true);
    if (!salvaged) {
        if (whole || marrowvale_dat::error::debug_string(whole.error()) !=
                         marrowvale_dat::error::debug_string(salvaged.error())) {
            fail("salvaging failed where the whole open did not fail alike: " +
                 marrowvale_dat::error::debug_string(salvaged.error()));
        }
        return;
    }
    const std::vector<marrowvale_dat::DirectoryLoss>& losses = salvaged->losses();
    const std::uint64_t most_nodes = input.size() / NODE_SIZE + 1;
    if (salvaged->files().size() + salvaged->shadowed().size() > MAX_NODE_ENTRIES * most_nodes ||
        losses.size() > 2 * most_nodes + 1) {
        fail(fmt::format("salvaging kept {} entries and {} losses from {} bytes",
                         salvaged->files().size() + salvaged->shadowed().size(), losses.size(),
                         input.size()));
    }
    for (const marrowvale_dat::DirectoryLoss& loss : losses) {
        if (marrowvale_dat::error::loss_message(loss).empty()) fail("a loss without words");
    }
    if (!whole) {
        if (losses.empty()) fail("the whole open failed, and salvaging lost nothing");
        if (marrowvale_dat::error::debug_string(losses.front().error) !=
            marrowvale_dat::error::debug_string(whole.error())) {
            fail("the first loss is not what the whole open failed with");
        }
        return;
    }
    if (!losses.empty() || salvaged->files().size() != whole->files().size() ||
        salvaged->shadowed() != whole->shadowed()) {
        fail("salvaging a directory the whole open reads changed the index");
    }
    for (const marrowvale_dat::DatFileEntry& entry : whole->files()) {
        const marrowvale_dat::DatFileEntry* kept = salvaged->files().find(entry.id);
        if (kept == nullptr || !(*kept == entry)) {
            fail(fmt::format("salvaging changed the entry of {:08X}", entry.id));
        }
    }
}

// An error in both its forms, which a reader's error must match exactly.
std::string words(const DatError& error) {
    return marrowvale_dat::error::debug_string(error) + ": " +
           marrowvale_dat::error::message(error);
}

void check_reader(const DatDatabase& database, const marrowvale_dat::DatFileEntry& entry) {
    const auto whole = database.get_file(entry.id);
    const auto reader = database.open_file(entry.id);
    if (!reader) {
        if (whole || words(reader.error()) != words(whole.error())) {
            fail(fmt::format("file {:08X}: open_file failed with {}, get_file gave {}", entry.id,
                             words(reader.error()), whole ? "its bytes" : words(whole.error())));
        }
        return;
    }
    if (whole && reader->size() != whole->size()) {
        fail(fmt::format("file {:08X}: a reader of {} bytes, get_file gave {}", entry.id,
                         reader->size(), whole->size()));
    }
    constexpr std::uint64_t CHUNK = 1000;
    std::vector<std::uint64_t> offsets;
    if (reader->size() > 0) offsets.push_back((reader->size() - 1) / CHUNK * CHUNK);
    for (std::uint64_t offset = 0; offset < reader->size(); offset += CHUNK) {
        offsets.push_back(offset);
    }
    std::vector<std::uint8_t> out(CHUNK);
    bool failed = false;
    for (const std::uint64_t offset : offsets) {
        const auto read = reader->read_at(offset, out);
        if (!read) {
            if (whole || words(read.error()) != words(whole.error())) {
                fail(fmt::format("file {:08X}: read_at({}) failed with {}, get_file gave {}",
                                 entry.id, offset, words(read.error()),
                                 whole ? "its bytes" : words(whole.error())));
            }
            failed = true;
            continue;
        }
        const std::uint64_t expected = std::min(CHUNK, reader->size() - offset);
        if (*read != expected ||
            (whole && !std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected),
                                  whole->begin() + static_cast<std::ptrdiff_t>(offset)))) {
            fail(fmt::format("file {:08X}: read_at({}) gave other bytes than get_file", entry.id,
                             offset));
        }
    }
    if (!whole && !failed) {
        fail(fmt::format("file {:08X}: every read succeeded, get_file gave {}", entry.id,
                         words(whole.error())));
    }
}

void compare_fetches(const DatDatabase& mapped, const DatDatabase& positional,
                     std::span<const std::uint8_t> input) {
    BlockBudget mapped_budget = mapped.whole_pass_budget();
    BlockBudget positional_budget = positional.whole_pass_budget();
    const std::uint64_t most = blocks_held(input) + mapped.files().size();
    if (mapped_budget.total() != positional_budget.total() || mapped_budget.total() > most) {
        fail(fmt::format("pass budgets of {} (mapped) and {} (positional) blocks, for at most {}",
                         mapped_budget.total(), positional_budget.total(), most));
    }
    std::uint64_t mapped_blocks = 0;
    std::uint64_t positional_blocks = 0;
    for (const marrowvale_dat::DatFileEntry& entry : mapped.files()) {
        const marrowvale_dat::DatFileEntry* other = positional.files().find(entry.id);
        if (other == nullptr || !(*other == entry)) {
            fail(fmt::format("entry {:08X} differs between the indexes", entry.id));
        }
        std::uint64_t before = blocks_read_on_this_thread();
        const auto by_mapping = comparable(mapped.get_file(entry.id, mapped_budget));
        mapped_blocks += blocks_read_on_this_thread() - before;
        before = blocks_read_on_this_thread();
        const auto by_reads = comparable(positional.get_file(entry.id, positional_budget));
        positional_blocks += blocks_read_on_this_thread() - before;
        if (by_mapping != by_reads) {
            fail(fmt::format("file {:08X}: mapped gave {}, positional gave {}", entry.id,
                             describe(by_mapping), describe(by_reads)));
        }
        if (mapped_budget.remaining() != positional_budget.remaining()) {
            fail(fmt::format("file {:08X}: the paths' budgets differ after it", entry.id));
        }
        if (by_mapping && !entry.is_compressed() && by_mapping->size() != entry.size) {
            fail(fmt::format("stored file {:08X} of size {} came back with {} bytes", entry.id,
                             entry.size, by_mapping->size()));
        }
        // Unless the budget cut the pass short here, the fetch is what a fetch on its own gives;
        // reading it again then costs no more blocks than it just did.
        if (mapped_budget.remaining() > 0) {
            const auto alone = comparable(mapped.get_file(entry.id));
            if (alone != by_mapping) {
                fail(fmt::format("file {:08X}: alone gave {}, in the pass {}", entry.id,
                                 describe(alone), describe(by_mapping)));
            }
            check_reader(mapped, entry);
            check_reader(positional, entry);
        }
    }
    if (mapped_blocks > mapped_budget.total() || positional_blocks > positional_budget.total()) {
        fail(fmt::format("the pass read {} (mapped) and {} (positional) blocks on a budget of {}",
                         mapped_blocks, positional_blocks, mapped_budget.total()));
    }
}

// What a pass made of one file, reduced to what must match between the paths.
std::string pass_outcome(const marrowvale_dat::PassFile& file) {
    using marrowvale_dat::PassOutcome;
    switch (file.outcome) {
        case PassOutcome::Read:
            return fmt::format("read {} bytes", file.bytes.size());
        case PassOutcome::Alias:
            return fmt::format("alias of {:08X}", file.alias_of);
        case PassOutcome::Refused:
            return marrowvale_dat::shared_bytes_message(file.entry->id, file.shared);
        case PassOutcome::Failed:
            return marrowvale_dat::error::debug_string(*file.error) + ": " +
                   marrowvale_dat::error::message(*file.error);
    }
    return "";
}

// One whole-archive pass: each file's outcome in id order, failing the run when a file it read
// is not what fetching that file alone gives, or when it reads more blocks than it may.
std::vector<std::string> pass_outcomes(const DatDatabase& database,
                                       std::span<const std::uint8_t> input) {
    const std::span<const marrowvale_dat::DatFileEntry> entries = database.files().entries();
    std::vector<std::string> outcomes;
    std::uint64_t fetched_alone = 0;  // blocks of the fetches that check the pass
    const std::uint64_t before = blocks_read_on_this_thread();
    const auto passed = database.pass(
        entries,
        [&](const marrowvale_dat::PassFile& file) {
            outcomes.push_back(fmt::format("{:08X}: {}", file.entry->id, pass_outcome(file)));
            if (file.outcome != marrowvale_dat::PassOutcome::Read) return;
            const std::uint64_t alone_before = blocks_read_on_this_thread();
            const auto alone = comparable(database.get_file(file.entry->id));
            fetched_alone += blocks_read_on_this_thread() - alone_before;
            if (!alone || !std::ranges::equal(*alone, file.bytes)) {
                fail(fmt::format("file {:08X}: the pass read {} bytes, alone it gives {}",
                                 file.entry->id, file.bytes.size(), describe(alone)));
            }
        },
        {.window_bytes = 4096});
    const std::uint64_t read = blocks_read_on_this_thread() - before - fetched_alone;
    const std::uint64_t bound = blocks_held(input) + 2 * entries.size();
    if (read > bound) {
        fail(fmt::format("the whole-archive pass read {} blocks, more than the {} it may", read,
                         bound));
    }
    if (!passed)
        fail("the pass failed as a whole: " + marrowvale_dat::error::message(passed.error()));
    return outcomes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const marrowvale_fuzz::MemoryFile file(input);
    auto mapped = open_within_bound(file, input, ReadPath::Mapped);
    auto positional = open_within_bound(file, input, ReadPath::Positional);
    check_salvage(file, input, positional);

    if (!mapped || !positional) {
        const std::string mapped_error =
            mapped ? "success" : marrowvale_dat::error::debug_string(mapped.error());
        const std::string positional_error =
            positional ? "success" : marrowvale_dat::error::debug_string(positional.error());
        if (mapped_error != positional_error) {
            fail(fmt::format("open: mapped gave {}, positional gave {}", mapped_error,
                             positional_error));
        }
        return 0;
    }
    // An empty file cannot be mapped; anything else must really take the mapped path.
    if (size > 0 && mapped->read_path() != ReadPath::Mapped) {
        fail("a non-empty in-memory file was not mapped");
    }
    if (positional->read_path() != ReadPath::Positional) {
        fail("asked for positional reads, got a mapping");
    }
    if (!(mapped->header() == positional->header())) fail("the headers differ");
    if (mapped->files().size() != positional->files().size()) {
        fail(fmt::format("the indexes differ: {} entries mapped, {} positional",
                         mapped->files().size(), positional->files().size()));
    }
    compare_fetches(*mapped, *positional, input);
    if (pass_outcomes(*mapped, input) != pass_outcomes(*positional, input)) {
        fail("the whole-archive passes differ between the paths");
    }
    return 0;
}
