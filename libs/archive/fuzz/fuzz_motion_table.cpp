// A motion table read from any bytes, and, when it reads, its whole report: every section groups,
// sorts and labels whatever keys and records the bytes hold.

#include "discard_sink.hpp"

#include <marrowvale_dat/byte_cursor.hpp>
#include <marrowvale_dat/file_type/motion_table.hpp>
#include <motion_table_report/report.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using marrowvale_dat::file_type::motion_table::MotionTable;

    marrowvale_dat::ByteCursor cursor(std::vector<std::uint8_t>(data, data + size));
    const auto table = MotionTable::read(cursor);
    if (!table) {
        // Both printed forms of whatever error the bytes caused.
        static_cast<void>(marrowvale_dat::to_string(table.error()));
        static_cast<void>(marrowvale_dat::debug_string(table.error()));
        return 0;
    }
    marrowvale_fuzz::DiscardSink sink;
    motion_table_report::write_report(*table, sink);
    return 0;
}
