// SPDX-License-Identifier: MIT
// A fuzz target without a fuzzing engine: runs its entry point once over each file given, and over
// every file below each directory given, in name order. The sanitizer build replays the committed
// corpora and regressions this way, so any compiler can check them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// The memory bound of the fuzzing runs (-rss_limit_mb=512, which also caps single allocations):
// built with AddressSanitizer, a replay ends with a report at any larger allocation, as a fuzzing
// run does. ASAN_OPTIONS still adds to or overrides it.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=512"; }

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_under(const fs::path& root) {
    if (!fs::is_directory(root)) return {root};
    std::vector<fs::path> inputs;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::ranges::sort(inputs);
    return inputs;
}

// Each input in a heap block of exactly its size, so that a read one past its end is caught.
bool replay(const fs::path& input) {
    std::ifstream stream(input, std::ios::binary);
    if (!stream) return false;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(stream), {}};
    if (stream.bad()) return false;
    const auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    std::printf("%s\n", input.c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_DIRECTORY...\n", argv[0]);
        return 2;
    }
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path root = argv[i];
        if (!fs::exists(root)) {
            std::fprintf(stderr, "%s: no such file or directory\n", root.c_str());
            return 1;
        }
        for (const fs::path& input : inputs_under(root)) {
            if (!replay(input)) {
                std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
                return 1;
            }
            ++replayed;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    return 0;
}
