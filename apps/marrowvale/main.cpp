// SPDX-License-Identifier: MIT
#include <marrowvale_tool/run.hpp>

#include <cstdio>
#include <exception>
#include <span>

int main(int argc, char** argv) {
    try {
        return marrowvale_tool::run(std::span<const char* const>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "marrowvale: %s\n", error.what());
        return 1;
    }
}
