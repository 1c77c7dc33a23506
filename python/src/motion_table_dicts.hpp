// SPDX-License-Identifier: MIT
#pragma once

// A motion table as Python dicts and lists, made from the parsed table: the values that json.loads
// makes of the tool's JSON (marrowvale motion-table ID --format json), with ids as ints and every
// float the double nearest the shortest decimal that reads back to the stored 32-bit value. Needs
// the GIL.

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <pybind11/pybind11.h>

namespace marrowvale_python {

pybind11::dict motion_table_dict(const marrowvale_dat::file_type::motion_table::MotionTable& table);

}  // namespace marrowvale_python
