// Opens an archive, counts its files and reads its motion table 0x09000001, through the library's
// public headers alone.

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/error.hpp>
#include <marrowvale_dat/file_type/motion_table.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// Runs open, fetch, parse and print in turn, and stops at the first step that fails. The first
// three return a value or an error, whose text fail writes to stderr. Nothing goes to stdout until
// the table has been parsed.
constexpr std::uint32_t MOTION_TABLE_ID = 0x09000001;

// Returns 1 so that main can report and exit in one statement; wrong usage exits with 2 instead.
int fail(const char* subject, const std::string& message) {
    std::fprintf(stderr, "consumer: %s: %s\n", subject, message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using marrowvale_dat::file_type::motion_table::MotionTable;
    if (argc != 2) {
        std::fputs("usage: consumer ARCHIVE\n", stderr);
        return 2;
    }
    const char* path = argv[1];
    auto archive = marrowvale_dat::DatDatabase::open(path);
    if (!archive) return fail(path, marrowvale_dat::error::debug_string(archive.error()));
    auto bytes = archive->get_file(MOTION_TABLE_ID);
    if (!bytes) return fail(path, marrowvale_dat::error::debug_string(bytes.error()));
    // The cursor takes over the fetched bytes, so don't use bytes after this.
    marrowvale_dat::ByteCursor cursor(std::move(*bytes));
    auto table = MotionTable::read(cursor);
    if (!table) return fail(path, marrowvale_dat::to_string(table.error()));

    std::printf("files %zu\n", archive->files().size());
    std::printf("motion table 0x%08X: %zu style defaults, %zu cycles, %zu modifiers, "
                "%zu link groups\n",
                static_cast<unsigned>(table->id), table->style_defaults.size(),
                table->cycles.size(), table->modifiers.size(), table->links.size());
    // printf may only fill a buffer, so a full disk can first show at the flush; ferror catches a
    // write that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        return fail("standard output", "the output could not be written");
    }
    return 0;
}
