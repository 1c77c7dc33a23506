#include <motion_table_inspect/inspect_case.hpp>

#include <common/motion_command_names.hpp>

#include <marrowvale_harness/harness.hpp>

#include <array>

namespace {

namespace vocabulary_tests = common::motion_command_names::tests;

constexpr std::array<marrowvale_harness::TestCase, 4> CASES = {
    vocabulary_tests::classify_known_commands_case,
    vocabulary_tests::lookup_known_commands_case,
    vocabulary_tests::table_is_strictly_sorted_for_binary_search_case,
    motion_table_inspect::inspect_human_motion_table_case,
};

}  // namespace

int main(int argc, char** argv) { return marrowvale_harness::run(CASES, argc, argv); }
