// SPDX-License-Identifier: MIT
#include "inspect_case_table.hpp"

#include <marrowvale_common/entry_exists.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <filesystem>
#include <optional>
#include <system_error>

#ifndef MARROWVALE_INSPECT_PATH
#error "MARROWVALE_INSPECT_PATH must name the motion_table_inspect executable"
#endif

namespace marrowvale_e2e {
namespace {

namespace fs = std::filesystem;

// Where the program looks when the variable names nothing, if an archive is there.
std::optional<fs::path> archive_found_elsewhere() {
    // The places are tried in this order and the first one that exists is returned, so the skip
    // message names just that one.
    for (const char* place : {MARROWVALE_SOURCE_DIR_PORTAL_DAT, MARROWVALE_FALLBACK_PORTAL_DAT}) {
        if (marrowvale_common::entry_exists(place)) return fs::path(place);
    }
    return std::nullopt;
}

std::string shown(const std::string& text) {
    // The limit counts bytes and applies to the failure report alone; the checks see the full
    // text. A text of 6500 bytes is shown as its first 6000 and "[... 500 bytes more]".
    constexpr std::size_t LIMIT = 6000;
    if (text.size() <= LIMIT) return text;
    return text.substr(0, LIMIT) + "\n[... " + std::to_string(text.size() - LIMIT) + " bytes more]";
}

void expect_checks(std::string_view stream, const TextChecks& checks, const std::string& text) {
    for (const TextCheck& check : checks) {
        // ADD_FAILURE does not end the test, so one run reports every check that fails on the
        // stream, each with the text it was given.
        if (const auto problem = check.problem(text)) {
            ADD_FAILURE() << stream << " should hold " << check.description << "\nbut " << *problem
                          << "\n---- " << stream << " ----\n"
                          << shown(text);
        }
    }
}

}  // namespace

std::string case_name(const ::testing::TestParamInfo<InspectCase>& info) {
    // GoogleTest builds the full test name from this, so two cases in one table must not share a
    // name.
    return info.param.name;
}

std::string passed(std::string_view case_name) {
    return "test " + std::string(case_name) + " ... ok";
}

std::string failed(std::string_view case_name) {
    return "test " + std::string(case_name) + " ... FAILED";
}

TEST_P(InspectProgram, ExitStatusAndOutputs) {
    const InspectCase& test = GetParam();
    std::vector<std::string> environment;
    std::optional<marrowvale_test_support::TempFile> made;

    // VariableUnset matches none of these branches: the environment list stays empty and the
    // program runs without a skip.
    if (std::holds_alternative<NoArchiveFound>(test.archive)) {
        if (const auto found = archive_found_elsewhere()) {
            GTEST_SKIP() << "an archive exists at " << *found
                         << ", so the program would not skip here";
        }
    } else if (const auto* sample = std::get_if<SampleArchive>(&test.archive)) {
        const fs::path samples = MARROWVALE_SAMPLES_DIR;
        const fs::path archive = samples / (sample->name + ".dat");
        const fs::path expected = samples / (sample->name + ".expected.txt");
        // Both files are needed: the archive feeds the program, and the expected report is read
        // later by the case's own check. GTEST_SKIP returns from the test body, so the program is
        // not started.
        if (!marrowvale_common::entry_exists(archive) ||
            !marrowvale_common::entry_exists(expected)) {
            GTEST_SKIP() << "no sample " << archive << " with its expected report";
        }
        environment.push_back("MARROWVALE_PORTAL_DAT=" + archive.string());
    } else if (const auto* make = std::get_if<MadeArchive>(&test.archive)) {
        // The optional is declared outside the branches so that the temporary file outlives this
        // block and is still there while the child reads it. The archive is built here, when the
        // test runs, not when the table is initialised.
        made.emplace();
        (*make)().write_to(made->path());
        environment.push_back("MARROWVALE_PORTAL_DAT=" + made->path().string());
    }

    const marrowvale_testing::ChildResult result = marrowvale_testing::run_child(
        MARROWVALE_INSPECT_PATH, test.arguments, environment, test.streams);
    // A wrong exit status does not stop the test, so the stream checks below still run and add
    // their findings.
    EXPECT_EQ(result.exit_status, test.exit_status) << "---- stdout ----\n" << shown(result.out);
    expect_checks("stderr", test.err, result.err);
    expect_checks("stdout", test.out, result.out);
}

}  // namespace marrowvale_e2e
