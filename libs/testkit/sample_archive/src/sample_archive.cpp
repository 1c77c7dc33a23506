// SPDX-License-Identifier: MIT
#include <marrowvale_sample_archive/sample_archive.hpp>

#include <marrowvale_test_support/seeded_random.hpp>
#include "shared_bytes_archives.hpp"

#include <marrowvale_common/try.hpp>

#include <fmt/format.h>
#include <fmt/std.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>
#include <system_error>

namespace marrowvale_sample_archive {

using marrowvale_test_support::derive_seed;
using marrowvale_test_support::SeededRandom;

namespace {

using marrowvale_test_support::ArchiveOptions;
using marrowvale_test_support::BlockLayout;
using marrowvale_test_support::TreeShape;
using marrowvale_test_support::WrittenNode;

// Builds a sample archive in memory, summarises what its directory lists, and puts it on disk
// under its final name only once it is completely written. write_sample_archive checks the options
// and the target directory, has build_sample_archive make the bytes, writes them to a temporary
// file, renames that file and summarises the archive still in memory. build_sample_archive follows
// one of three routes: shared rests, aliases or ordinary sample files. Bad options come back as an
// error value from check_options and write_sample_archive, but as an exception from
// build_sample_archive.
constexpr std::uint64_t LAYOUT_PART = 0x4C41594F;

// Nodes part full, as in a tree that has grown by splits: three levels from 1,519 files, four
// from 47,089.
constexpr TreeShape SAMPLE_TREE{48, 30};
// About a third full, as an archive whose tree has lost many of its files.
constexpr TreeShape SCATTERED_TREE{16, 16};

marrowvale_test_support::DatHeader sample_header() {
    marrowvale_test_support::DatHeader header{};
    header.magic = 0x0000'5442;
    header.dataset = 1;
    header.subset = 1;
    header.engine_version = 0x16;
    header.game_version = 0x0E;
    header.version_minor = 1;
    constexpr char text[] = "marrowvale smpl";
    // The count leaves out the literal's terminating zero, so 15 characters are copied and the
    // rest of the field stays as header{} made it.
    std::copy_n(text, sizeof text - 1, header.version_string.begin());
    return header;
}

// A node's depth is one more than that of its deepest child: a lone leaf gives 1, a root over
// leaves 2. Branches hold offsets, which node_at turns into indexes into archive.nodes. The nodes
// must form a tree, as the recursion ends only at leaves.
std::uint32_t subtree_depth(const WrittenArchive& archive,
                            const std::map<std::uint32_t, std::size_t>& node_at, std::size_t node) {
    const WrittenNode& written = archive.nodes[node];
    std::uint32_t deepest_child = 0;
    // A zero first branch marks a leaf.
    if (written.branches[0] != 0) {
        // A node with n entries has n + 1 children, so the bound is inclusive: a count of 3 visits
        // branches 0 to 3. The min keeps the index inside the branch array.
        const std::uint32_t last =
            std::min(written.count, static_cast<std::uint32_t>(written.branches.size() - 1));
        for (std::uint32_t i = 0; i <= last; ++i) {
            const auto child = node_at.find(written.branches[i]);
            if (written.branches[i] == 0 || child == node_at.end()) continue;
            deepest_child = std::max(deepest_child, subtree_depth(archive, node_at, child->second));
        }
    }
    return 1 + deepest_child;
}

std::string system_message(int error) { return std::generic_category().message(error); }

// Writes all of `bytes` to a file that must not exist yet; removes what it made when it fails.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::span<const std::uint8_t> bytes) {
    // O_EXCL makes the call fail when the name is taken, so an existing file is not overwritten,
    // and the unlink below is reached only for a file created here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::unexpected(fmt::format("cannot create {}: {}", path, system_message(errno)));
    }
    int error = 0;
    for (std::size_t written = 0; written < bytes.size() && error == 0;) {
        // write may take fewer bytes than offered, so each pass goes on from what has been
        // written. An interrupted call leaves both `written` and `error` alone and is simply tried
        // again.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n >= 0) {
            written += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    // A delayed write error can surface at close, so it counts as a failure too, but it does not
    // replace an earlier one.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        return std::unexpected(fmt::format("cannot write {}: {}", path, system_message(error)));
    }
    return {};
}

}  // namespace

std::expected<void, std::string> check_options(const SampleOptions& options) {
    if (options.shared_rest_entries != 0 && options.alias_entries != 0) {
        return std::unexpected("an archive of shared rests or of aliases, not both");
    }
    // One of the two counts is 0 by now, so the max in the message names the one that is too
    // large.
    if (options.shared_rest_entries > MAX_SHARING_ENTRIES ||
        options.alias_entries > MAX_SHARING_ENTRIES) {
        return std::unexpected(fmt::format(
            "{} entries sharing bytes, more than {}",
            std::max(options.shared_rest_entries, options.alias_entries), MAX_SHARING_ENTRIES));
    }
    if (options.shared_rest_entries != 0 &&
        (options.shared_rest_bytes < 1 || options.shared_rest_bytes > MAX_SHARED_REST_BYTES)) {
        return std::unexpected(fmt::format("a shared rest of {} bytes, outside 1..{}",
                                           options.shared_rest_bytes, MAX_SHARED_REST_BYTES));
    }
    // The file count matters only to ordinary sample files; with shared rests or aliases it may
    // hold any value.
    const bool sample_files_wanted = options.shared_rest_entries == 0 && options.alias_entries == 0;
    if (sample_files_wanted && (options.file_count < 1 || options.file_count > MAX_FILE_COUNT)) {
        return std::unexpected(
            fmt::format("file count {} outside 1..{}", options.file_count, MAX_FILE_COUNT));
    }
    return {};
}

WrittenArchive build_sample_archive(const SampleOptions& options) {
    if (const auto checked = check_options(options); !checked) {
        throw std::invalid_argument("build_sample_archive: " + checked.error());
    }
    ArchiveOptions archive_options;
    archive_options.block_size = SAMPLE_BLOCK_SIZE;
    // Mixing in LAYOUT_PART gives the layout a seed of its own, apart from the one that plans the
    // files, though both come from options.seed.
    archive_options.seed = derive_seed(options.seed, LAYOUT_PART);
    archive_options.tree =
        options.layout == DirectoryLayout::Scattered ? SCATTERED_TREE : SAMPLE_TREE;
    archive_options.header = sample_header();
    archive_options.prefix_fill = 0;
    if (options.shared_rest_entries != 0) {
        return build_shared_rest_archive(options, archive_options);
    }
    if (options.alias_entries != 0) return build_alias_archive(options, archive_options);

    std::vector<FileSpec> files = sample_files(options);
    if (options.chains == ChainOrder::Forward) {
        // The contiguous layout places files in the order given.
        archive_options.layout = BlockLayout::Contiguous;
        // sample_files returns the asset types interleaved, so the sort is what makes files with
        // neighbouring ids lie next to each other.
        std::sort(files.begin(), files.end(),
                  [](const FileSpec& a, const FileSpec& b) { return a.id < b.id; });
    } else {
        archive_options.layout = BlockLayout::Scattered;
    }
    return marrowvale_test_support::write_archive(std::move(files), archive_options);
}

SampleSummary summarize(const WrittenArchive& archive) {
    SampleSummary summary;
    // From the nodes: a file the directory does not list is no file of the archive's.
    for (const WrittenNode& node : archive.nodes) {
        for (const auto& entry : node.entries) {
            ++summary.file_count;
            // The high byte of an id is its type, so this counts creature tables as well as the
            // human one.
            if (entry.id >> 24 == HUMAN_MOTION_TABLE_ID >> 24) ++summary.motion_table_count;
            if (entry.is_compressed()) ++summary.compressed_count;
        }
    }
    std::map<std::uint32_t, std::size_t> node_at;
    for (std::size_t i = 0; i < archive.nodes.size(); ++i) node_at[archive.nodes[i].offset()] = i;
    // An archive without nodes has depth 0, and the test keeps archive.root from indexing an empty
    // list.
    summary.directory_depth =
        archive.nodes.empty() ? 0 : subtree_depth(archive, node_at, archive.root);
    summary.block_size = archive.block_size;
    summary.archive_bytes = archive.bytes.size();
    return summary;
}

std::expected<SampleSummary, std::string> write_sample_archive(const std::filesystem::path& path,
                                                               const SampleOptions& options) {
    // Checked here first so that bad options are returned as an error; build_sample_archive would
    // throw on them.
    MARROWVALE_TRY(checked, check_options(options));
    // A path that ends in a separator, such as "out/", has no file name.
    if (!path.has_filename()) {
        return std::unexpected(fmt::format("{} names no file", path));
    }
    // Told before the archive is built, which is most of the time spent.
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    // With an error_code the lookup does not throw: a directory that is missing or cannot be
    // examined yields false and takes the same branch.
    std::error_code status_error;
    if (!std::filesystem::is_directory(directory, status_error)) {
        return std::unexpected(fmt::format("no directory {} to write {} in", directory, path));
    }
    const WrittenArchive archive = build_sample_archive(options);

    // The temporary file lies beside the target because a rename cannot cross file systems. The
    // process id keeps two processes with the same target apart: process 42 writes "a.dat" as
    // "a.dat.partial-42".
    std::filesystem::path temporary = path;
    temporary += fmt::format(".partial-{}", ::getpid());
    MARROWVALE_TRY(written, write_new_file(temporary, archive.bytes));
    std::error_code error;
    // On POSIX a rename replaces an existing target in one step, so a reader finds either the old
    // file or the whole new one.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        ::unlink(temporary.c_str());
        return std::unexpected(
            fmt::format("cannot rename {} to {}: {}", temporary, path, error.message()));
    }
    return summarize(archive);
}

}  // namespace marrowvale_sample_archive
