// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_test_support/archive_writer.hpp>
#include <marrowvale_test_support/lrs_compressor.hpp>
#include <marrowvale_test_support/seeded_random.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace marrowvale_dat::testing {

using Bytes = std::vector<std::uint8_t>;

// The read path every archive test runs on: ctest runs them once per path (see CMakeLists.txt).
// Named explicitly either way, so that a run without the variable covers the mapping, which
// DatDatabase::open takes only when asked.
inline ReadPath fixture_read_path() {
    const char* path = std::getenv("MARROWVALE_TEST_READ_PATH");
    return path != nullptr && std::string_view(path) == "positional" ? ReadPath::Positional
                                                                     : ReadPath::Mapped;
}

// Opens an archive image through a temporary file. The file is removed on return; the open
// database keeps reading it through its descriptor.
inline std::expected<DatDatabase, DatError> open_image(std::span<const std::uint8_t> image) {
    marrowvale_test_support::TempFile file;
    marrowvale_test_support::WrittenArchive{.bytes = {image.begin(), image.end()}}.write_to(
        file.path());
    auto opened = DatDatabase::open(file.path(), {.read_path = fixture_read_path()});
    // An empty image has nothing to map and is read positionally whatever was asked.
    if (opened && !image.empty()) {
        EXPECT_EQ(opened->read_path(), fixture_read_path());
    }
    return opened;
}

inline std::expected<DatDatabase, DatError> open_written(
    const marrowvale_test_support::WrittenArchive& archive) {
    return open_image(archive.bytes);
}

inline Bytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Bytes that never repeat within a short window and differ per seed.
inline Bytes patterned(std::size_t length, std::uint32_t seed) {
    return marrowvale_test_support::random_bytes(length, seed);
}

// The debug form of a failure, or a note that there was none, for readable assertions.
template <class T>
std::string failure_of(const std::expected<T, DatError>& result) {
    return result ? std::string("(no error)") : error::debug_string(result.error());
}

}  // namespace marrowvale_dat::testing
