// SPDX-License-Identifier: MIT
// Writes a motion table as JSON on standard output, as `marrowvale motion-table ID --format json`
// writes it:
//
//   motion_table_json ARCHIVE [ID]   ID in hexadecimal, 0x09000001 by default
//
// The formats library writes the text in chunks of whole lines; this sink puts each on standard
// output as it comes.

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/error.hpp>
#include <marrowvale_dat/file_type/motion_table.hpp>
#include <marrowvale_formats/motion_table_json.hpp>
#include <marrowvale_formats/text_sink.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

namespace mt = marrowvale_dat::file_type::motion_table;

class StdoutSink final : public marrowvale_formats::TextSink {
public:
    void write(std::string_view lines) override {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: motion_table_json ARCHIVE [ID]\n", stderr);
        return 2;
    }
    const auto id =
        argc == 3 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16)) : 0x09000001;
    auto archive = marrowvale_dat::DatDatabase::open(argv[1]);
    if (!archive) {
        std::fprintf(stderr, "motion_table_json: %s: %s\n", argv[1],
                     marrowvale_dat::error::message(archive.error()).c_str());
        return 1;
    }
    auto bytes = archive->get_file(id);
    if (!bytes) {
        std::fprintf(stderr, "motion_table_json: %s: %s\n", argv[1],
                     marrowvale_dat::error::message(bytes.error()).c_str());
        return 1;
    }
    auto table = mt::MotionTable::read(*bytes);
    if (!table) {
        std::fprintf(stderr, "motion_table_json: %s: %s\n", argv[1],
                     mt::failure_message(id, table.error(), bytes->size()).c_str());
        return 1;
    }

    StdoutSink sink;
    marrowvale_formats::write_motion_table_json(*table, sink);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
