// SPDX-License-Identifier: MIT
#include "extract_summary.hpp"

#include "display.hpp"

#include <fmt/format.h>

namespace marrowvale_tool {

// Puts all the counts into one line ending in a newline, with its words agreeing in number: a
// count of 1 gives "1 differs" and "of 1 file", 0 gives "0 differ" and "of 0 files".
std::string summary_line(const ExtractCounts& counts, const std::filesystem::path& folder) {
    const std::uint64_t total = counts.total();
    return fmt::format(
        "{} written, {} unchanged, {} {}, {} refused (shares bytes), {} missing from the archive, "
        "{} failed, {} not reached of {} {} in {}\n",
        counts.written, counts.unchanged, counts.differs,
        counts.differs == 1 ? "differs" : "differ", counts.refused, counts.missing, counts.failed,
        counts.not_reached, total, total == 1 ? "file" : "files", display_path(folder));
}

}  // namespace marrowvale_tool
