// verify: every file's chain read, every compressed file decompressed, every file of type 0x09
// parsed as a motion table, by worker threads. One line per damaged file, then a summary.
// Decompression cannot fail: a stream that ends before its declared length is sound.

#include <commands.hpp>
#include <entry_selection.hpp>
#include <error_words.hpp>
#include <file_id.hpp>
#include <parallel.hpp>
#include <pass_reader.hpp>
#include <interrupts.hpp>
#include <progress.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>
#include <marrowvale_dat/utils.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace marrowvale_tool {

namespace {

using marrowvale_dat::DatFileEntry;

constexpr std::uint8_t MOTION_TABLE_TYPE = 0x09;

// The message is the whole output line without its line feed; the id is kept only to sort by.
struct Damage {
    std::uint32_t id;
    std::string message;
};

// One object is shared by all workers: the counters are atomic and the damage list is behind the
// mutex. check() may run concurrently, while damage() belongs after the last check() has returned.
class Verification {
public:
    Verification(const marrowvale_dat::DatDatabase& database, std::uint64_t archive_length)
        : reader_(database), archive_length_(archive_length) {}

    // An exception from one file becomes that file's damage line instead of leaving the worker, so
    // the remaining files are still checked. Progress advances by the stored size whether the file
    // is sound or not.
    void check(const DatFileEntry& entry, Progress& progress) {
        try {
            check_file(entry);
        } catch (const std::exception& error) {
            damaged({entry.id, fmt::format("file {}: {}", format_id(entry.id), error.what())});
        }
        progress.file_done(entry.size);
    }

    // The damaged files in id order.
    std::vector<Damage> damage() {
        // Workers finish in no fixed order, so sorting makes the report repeatable. No lock is
        // taken here, and the list is moved out, so this is called once.
        std::ranges::sort(damage_, {}, &Damage::id);
        return std::move(damage_);
    }
    std::uint64_t decompressed() const { return decompressed_.load(); }
    std::uint64_t tables() const { return tables_.load(); }

private:
    void check_file(const DatFileEntry& entry) {
        auto stored = reader_.read_chain(entry.offset, entry.size);
        if (!stored) {
            damaged({entry.id,
                     describe_fetch_error(entry.id, &entry, stored.error(), archive_length_)});
            return;
        }
        std::vector<std::uint8_t> bytes = std::move(*stored);
        if (entry.is_compressed()) {
            bytes = marrowvale_dat::utils::decompress_lrs(bytes);
            // Relaxed order is enough, since the counter guards no other data.
            decompressed_.fetch_add(1, std::memory_order_relaxed);
        }
        if (type_of(entry.id) != MOTION_TABLE_TYPE) return;
        // The cursor takes over the bytes, so the size reported below comes from the cursor and
        // not from the emptied vector.
        marrowvale_dat::ByteCursor cursor(std::move(bytes));
        auto table = marrowvale_dat::file_type::motion_table::MotionTable::read(cursor);
        // Counted before the result is looked at, so a table that fails to parse is in this total
        // as well as in the damage.
        tables_.fetch_add(1, std::memory_order_relaxed);
        if (!table) {
            damaged({entry.id, describe_table_error(entry.id, table.error(), cursor.bytes().size(),
                                                    cursor.position())});
        }
    }

    void damaged(Damage damage) {
        std::lock_guard lock(mutex_);
        damage_.push_back(std::move(damage));
    }

    PassReader reader_;
    std::uint64_t archive_length_;
    std::atomic<std::uint64_t> decompressed_{0};
    std::atomic<std::uint64_t> tables_{0};
    std::mutex mutex_;
    std::vector<Damage> damage_;
};

}  // namespace

int run_verify(const Context& context, const VerifyArguments&) {
    auto archive = open_archive(context);
    if (!archive) return EXIT_FAILED;
    const std::vector<DatFileEntry> entries = entries_by_id(archive->database.files());

    Verification verification(archive->database, archive->length);
    {
        // The inner scope ends the progress display and the interrupt guard before the report is
        // built and written.
        InterruptGuard interrupts;
        Progress progress(context.console, "verify", entries.size());
        for_each_index(
            entries.size(), context.options.jobs,
            [&](std::size_t index) { verification.check(entries[index], progress); },
            interrupts.stop_requested());
    }
    const std::vector<Damage> damage = verification.damage();
    std::string out;
    for (const Damage& file : damage) {
        out += file.message;
        out += '\n';
    }
    out +=
        fmt::format("{} files checked ({} decompressed, {} motion tables parsed): ", entries.size(),
                    verification.decompressed(), verification.tables());
    // Each file records at most one damage, so the size of the list is a count of files. Any
    // damage also makes the command's exit status a failure.
    out += damage.empty() ? "all sound\n" : fmt::format("{} damaged\n", damage.size());
    context.out.write(out);
    return damage.empty() ? EXIT_OK : EXIT_FAILED;
}

}  // namespace marrowvale_tool
