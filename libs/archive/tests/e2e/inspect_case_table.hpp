// SPDX-License-Identifier: MIT
#pragma once

// One run of motion_table_inspect as data: where MARROWVALE_PORTAL_DAT points, the arguments, where
// its output goes, and what the exit status, standard error and standard output must be. Each test
// file holds a table of these and instantiates InspectProgram over it.

#include "e2e_archives.hpp"
#include "text_checks.hpp"

#include <marrowvale_testing/child_process.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marrowvale_e2e {

// The variable is unset and the case never reaches the archive search.
struct VariableUnset {};
// The variable is unset and the case relies on the program finding no archive anywhere; it is
// skipped on a machine that has one in one of the program's other places.
struct NoArchiveFound {};
// The variable names <name>.dat of the shared samples; skipped when it or its
// <name>.expected.txt is absent.
struct SampleArchive {
    std::string name;
};
// The variable names a temporary file holding this archive.
using MadeArchive = WrittenArchive (*)();

using ArchiveSource = std::variant<VariableUnset, NoArchiveFound, SampleArchive, MadeArchive>;

struct InspectCase {
    std::string name;  // letters, digits and underscores: it names the test
    ArchiveSource archive;
    std::vector<std::string> arguments;
    int exit_status;
    TextChecks err;
    TextChecks out;
    // Both captured unless a case says otherwise; a stream not captured reads as empty.
    marrowvale_testing::ChildOptions streams{};

    friend void PrintTo(const InspectCase& c, std::ostream* os) { *os << c.name; }
};

class InspectProgram : public ::testing::TestWithParam<InspectCase> {};

std::string case_name(const ::testing::TestParamInfo<InspectCase>& info);

// What the program registers and prints, as the cases spell it out.
inline constexpr std::string_view INSPECTION = "inspect_human_motion_table_0x09000001";
inline constexpr std::string_view CLASSIFY =
    "common::motion_command_names::tests::classify_known_commands";
inline constexpr std::string_view LOOKUP =
    "common::motion_command_names::tests::lookup_known_commands";
inline constexpr std::string_view SORTED =
    "common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search";
inline constexpr std::string_view SKIP_LINE =
    "[inspect_human_motion_table] SKIP — no client_portal.dat available";
inline const std::string RULE(68, '=');

// The harness's result line of one case: "test NAME ... ok" or "... FAILED".
std::string passed(std::string_view case_name);
std::string failed(std::string_view case_name);

}  // namespace marrowvale_e2e
