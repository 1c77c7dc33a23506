/*
 * Sends the sink two lines, which open and close a graph named by the table's id.
 */
#include <formats/motion_table_dot.hpp>

namespace marrowvale_tool {

// Placeholder: an empty graph.
void write_motion_table_dot(const marrowvale_dat::file_type::motion_table::MotionTable& table,
                            motion_table_report::LineSink& sink) {
    // DOT needs the quotes: a bare 0x09000001 is neither a name nor a number there.
    sink.line(FMT_COMPILE("digraph \"0x{:08X}\" {{"), table.id);
    sink.line(FMT_COMPILE("}}"));
}

}  // namespace marrowvale_tool
