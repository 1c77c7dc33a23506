// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace motion_table_report {

// Compares a report with the expected one. Every line must match byte for byte, except the rows
// of a swing-links group (the lines that start with "    from "): they may come in any order, and
// when the expected group is cut short by "    ... and N more", the same number of rows is shown
// but up to N of them may be rows the expected text does not show.
// Returns nothing when the reports agree, otherwise a description of the first difference.
std::optional<std::string> report_difference(std::string_view actual, std::string_view expected);

}  // namespace motion_table_report
