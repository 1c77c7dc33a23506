// SPDX-License-Identifier: MIT
// A motion table read from any bytes, and, when it reads, its whole report: every section groups,
// sorts and labels whatever keys and records the bytes hold. No keys may crowd a map's slots:
// the probes stay in proportion to the entries, which a time-out would not notice on inputs this
// small.

#include "discard_sink.hpp"
#include "fuzz_failure.hpp"

#include <marrowvale_dat/byte_cursor.hpp>
#include <marrowvale_dat/file_type/motion_table.hpp>
#include <motion_table_report/report.hpp>

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Keys spread as if at random stand less than one or two slots from home on average; a handful of
// keys may all stand in one run, hence the constant.
template <class Map>
void check_spread(const Map& map, const char* name) {
    const std::size_t displacement = map.key_index().total_displacement();
    if (displacement > 8 * map.size() + 64) {
        marrowvale_fuzz::fail(fmt::format("the {} keys crowd their slots: {} probes for {} keys",
                                          name, displacement, map.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using marrowvale_dat::file_type::motion_table::MotionTable;

    auto cursor = marrowvale_dat::ByteCursor::borrowing({data, size});
    const auto table = MotionTable::read(cursor);
    if (!table) {
        // Both printed forms of whatever error the bytes caused.
        static_cast<void>(marrowvale_dat::to_string(table.error()));
        static_cast<void>(marrowvale_dat::debug_string(table.error()));
        return 0;
    }
    check_spread(table->style_defaults, "style default");
    check_spread(table->cycles, "cycle");
    check_spread(table->modifiers, "modifier");
    check_spread(table->links, "link group");
    for (const auto& [outer_key, group] : table->links) check_spread(group, "link");

    marrowvale_fuzz::DiscardSink sink;
    motion_table_report::write_report(*table, sink);
    return 0;
}
