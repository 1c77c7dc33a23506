// SPDX-License-Identifier: MIT
// Writes the seed corpora: make_fuzz_seeds CORPUS_DIR fills CORPUS_DIR/<target>/seed-*. Files of
// earlier seeds are replaced; inputs the fuzzer found (any other name) are left alone.

#include "seed_set.hpp"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using marrowvale_fuzz_seeds::SeedSet;

// Regenerates one corpus directory for each fuzz target from the seed sets built in memory. Old
// files are removed by their prefix before new ones are written, so a seed that was renamed or
// dropped does not linger. Seed names become file names and must therefore be unique within a set,
// or the later one overwrites the earlier.
void write_seeds(const fs::path& directory, const SeedSet& seeds) {
    fs::create_directories(directory);
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        if (entry.path().filename().string().starts_with("seed-")) fs::remove(entry.path());
    }
    std::uintmax_t total = 0;
    for (const auto& seed : seeds) {
        std::ofstream out(directory / ("seed-" + seed.name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                  static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) throw std::runtime_error("cannot write a seed in " + directory.string());
        total += seed.bytes.size();
    }
    std::printf("%s: %zu seeds, %ju bytes\n", directory.c_str(), seeds.size(), total);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    // File system errors and failed writes both arrive here as exceptions and give exit status 1.
    // Corpora finished before the error stay on disk, as nothing is rolled back.
    try {
        const fs::path corpus = argv[1];
        write_seeds(corpus / "fuzz_decompress_lrs", marrowvale_fuzz_seeds::lrs_seeds());
        write_seeds(corpus / "fuzz_motion_table", marrowvale_fuzz_seeds::motion_table_seeds());
        write_seeds(corpus / "fuzz_archive", marrowvale_fuzz_seeds::archive_seeds());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
