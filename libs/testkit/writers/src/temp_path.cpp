// SPDX-License-Identifier: MIT
#include <marrowvale_test_support/temp_path.hpp>

#include <atomic>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace marrowvale_test_support {

namespace {

// Process id, a per-process counter and a random tag: unique across parallel test processes.
std::filesystem::path candidate_path(std::string_view suffix) {
    // Rises with each call, so a retry in the loops below tries a new name; being atomic, it gives
    // threads different numbers.
    static std::atomic<unsigned> counter{0};
    static const unsigned tag = std::random_device{}();
    std::string name = "marrowvale-test-" + std::to_string(::getpid()) + "-" +
                       std::to_string(tag) + "-" + std::to_string(counter++);
    name += suffix;
    return std::filesystem::temp_directory_path() / name;
}

// Bounds the retries. A failure that is no name clash, such as a missing temporary folder, uses up
// the attempts and then throws.
constexpr int ATTEMPTS = 100;

}  // namespace

TempDir::TempDir() {
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::filesystem::path candidate = candidate_path("");
        std::error_code error;
        // True only when this call made the directory; one that exists already gives false, so it
        // is never adopted and later deleted.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("TempDir: cannot create a temporary directory");
}

TempDir::~TempDir() {
    // With an error code, a failed removal is dropped instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

TempFile::TempFile(std::string_view suffix) {
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::filesystem::path candidate = candidate_path(suffix);
        // "x": fails when the file exists, so the path is ours alone.
        if (std::FILE* file = std::fopen(candidate.c_str(), "wbx")) {
            // Only the empty file is wanted, to hold the name; users open the path themselves.
            std::fclose(file);
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("TempFile: cannot create a temporary file");
}

TempFile::~TempFile() {
    // Takes the error code for the same reason as ~TempDir; a file already gone is no error.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

}  // namespace marrowvale_test_support
