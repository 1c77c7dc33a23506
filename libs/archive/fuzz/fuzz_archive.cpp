// Any bytes as an archive file, opened on every read path, then every file of its index fetched.
// The paths differ only in how bytes reach the reader, so they must agree on everything: the
// header, the index, and each fetch's bytes or error.

#include "fuzz_failure.hpp"
#include "memory_file.hpp"

#include <marrowvale_dat/dat_database.hpp>

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace {

using marrowvale_dat::DatDatabase;
using marrowvale_dat::DatError;
using marrowvale_dat::ReadPath;
using marrowvale_fuzz::fail;

// A fetch or an open, reduced to what must match: the value, or the error's debug form.
template <class T>
std::expected<T, std::string> comparable(std::expected<T, DatError> result) {
    if (result) return std::move(*result);
    return std::unexpected(marrowvale_dat::error::debug_string(result.error()));
}

std::string describe(const std::expected<std::vector<std::uint8_t>, std::string>& fetched) {
    return fetched ? fmt::format("{} bytes", fetched->size()) : fetched.error();
}

void compare_fetches(const DatDatabase& mapped, const DatDatabase& positional) {
    for (const marrowvale_dat::DatFileEntry& entry : mapped.files()) {
        const marrowvale_dat::DatFileEntry* other = positional.files().find(entry.id);
        if (other == nullptr || !(*other == entry)) {
            fail(fmt::format("entry {:08X} differs between the indexes", entry.id));
        }
        const auto by_mapping = comparable(mapped.get_file(entry.id));
        const auto by_reads = comparable(positional.get_file(entry.id));
        if (by_mapping != by_reads) {
            fail(fmt::format("file {:08X}: mapped gave {}, positional gave {}", entry.id,
                             describe(by_mapping), describe(by_reads)));
        }
        if (by_mapping && !entry.is_compressed() && by_mapping->size() != entry.size) {
            fail(fmt::format("stored file {:08X} of size {} came back with {} bytes", entry.id,
                             entry.size, by_mapping->size()));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const marrowvale_fuzz::MemoryFile file(std::span<const std::uint8_t>(data, size));
    auto mapped = DatDatabase::open(file.path(), {.read_path = ReadPath::Mapped});
    auto positional = DatDatabase::open(file.path(), {.read_path = ReadPath::Positional});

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
    if (size > 0 && mapped->file().read_path() != ReadPath::Mapped) {
        fail("a non-empty in-memory file was not mapped");
    }
    if (positional->file().read_path() != ReadPath::Positional) {
        fail("asked for positional reads, got a mapping");
    }
    if (!(mapped->header() == positional->header())) fail("the headers differ");
    if (mapped->files().size() != positional->files().size()) {
        fail(fmt::format("the indexes differ: {} entries mapped, {} positional",
                         mapped->files().size(), positional->files().size()));
    }
    compare_fetches(*mapped, *positional);
    return 0;
}
