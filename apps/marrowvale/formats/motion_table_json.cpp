#include <formats/motion_table_json.hpp>

namespace marrowvale_tool {

// Placeholder: the table's id alone.
void write_motion_table_json(const marrowvale_dat::file_type::motion_table::MotionTable& table,
                             motion_table_report::LineSink& sink) {
    sink.line(FMT_COMPILE("{{\"id\": {}}}"), table.id);
}

}  // namespace marrowvale_tool
