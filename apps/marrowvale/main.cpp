// SPDX-License-Identifier: MIT
#include <marrowvale_tool/run.hpp>

#include <cstdio>
#include <exception>
#include <new>
#include <span>

int main(int argc, char** argv) {
    try {
        return marrowvale_tool::run(std::span<const char* const>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        // Memory for a file's bytes fails that file alone; this is memory for anything else.
        std::fputs("marrowvale: out of memory\n", stderr);
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "marrowvale: %s\n", error.what());
        return 1;
    }
}
