// SPDX-License-Identifier: MIT
#include <marrowvale_test_support/source_line.hpp>

#include <filesystem>
#include <fstream>

#ifndef MARROWVALE_SOURCE_DIR
#error "MARROWVALE_SOURCE_DIR must name the project's source directory"
#endif

namespace marrowvale_test_support {

// Returns line `number`, counted from 1, of a file under the source directory; number 0, a line
// past the end or a file that cannot be opened gives "(no such line)".
std::string source_line(std::string_view file, std::uint32_t number) {
    std::ifstream in(std::filesystem::path(MARROWVALE_SOURCE_DIR) / file);
    std::string line;
    for (std::uint32_t i = 0; i < number; ++i) {
        if (!std::getline(in, line)) return "(no such line)";
    }
    return number == 0 ? "(no such line)" : line;
}

}  // namespace marrowvale_test_support
