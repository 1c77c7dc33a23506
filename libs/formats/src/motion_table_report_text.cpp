// SPDX-License-Identifier: MIT
#include <marrowvale_formats/motion_table_report_text.hpp>

#include "forwarding_sink.hpp"

#include <motion_table_report/report.hpp>

namespace marrowvale_formats {

using marrowvale_dat::file_type::motion_table::MotionTable;

// The file id only picks the owner passed to the report: HUMAN_MOTION_TABLE_ID gives
// HumanCharacter, every other id Unnamed. The table's contents play no part in that choice.
void write_motion_table_report(const MotionTable& table, std::uint32_t file_id, TextSink& sink) {
    using motion_table_report::TableOwner;
    ForwardingSink lines(sink);
    motion_table_report::write_report(table, lines,
                                      file_id == motion_table_report::HUMAN_MOTION_TABLE_ID
                                          ? TableOwner::HumanCharacter
                                          : TableOwner::Unnamed);
    // Flushed before returning, so that text the ForwardingSink may still hold reaches sink before
    // the caller reads it.
    lines.flush();
}

std::string motion_table_report_text(const MotionTable& table, std::uint32_t file_id) {
    StringTextSink sink;
    write_motion_table_report(table, file_id, sink);
    return sink.text();
}

}  // namespace marrowvale_formats
