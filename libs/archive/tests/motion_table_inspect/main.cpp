// SPDX-License-Identifier: MIT
#include <motion_table_inspect/registered_cases.hpp>

#include <marrowvale_harness/harness.hpp>

// Runs the registered cases through the harness, whose result becomes the exit status.
int main(int argc, char** argv) {
    return marrowvale_harness::run(motion_table_inspect::REGISTERED_CASES, argc, argv);
}
