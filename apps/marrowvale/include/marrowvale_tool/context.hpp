// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_tool/command_line.hpp>
#include <marrowvale_tool/console.hpp>
#include <marrowvale_tool/output.hpp>

#include <marrowvale_common/file_descriptor.hpp>
#include <marrowvale_dat/dat_database.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace marrowvale_tool {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// What every subcommand works with: the archive's path (and the archive opened), the options of the
// program, standard output and the console.
struct Context {
    std::filesystem::path archive_path;
    GlobalOptions options;
    StandardOutput& out;
    Console& console;
    // The archive's path opened once, read-only and without waiting, when it could be: what
    // open_archive looks at and reads through.
    std::shared_ptr<const marrowvale_common::FileDescriptor> archive_file{};

    // "marrowvale: PATH: message", with the error's debug form added under --debug.
    void report(const std::filesystem::path& path, std::string_view message,
                const marrowvale_dat::DatError* error = nullptr) const;
    void report_archive(std::string_view message,
                        const marrowvale_dat::DatError* error = nullptr) const {
        report(archive_path, message, error);
    }
};

// The archive opened, with its length when it was opened; reported as an error when it cannot be.
// When only its header can be read (its directory cannot be walked), `header_only` is given the
// header and the length before the error is reported. With `salvage` (--salvage) a damaged
// directory is walked as far as it can be, and what it lost is reported as warnings.
struct OpenArchive {
    marrowvale_dat::DatDatabase database;
    std::uint64_t length = 0;
};
using HeaderOnly =
    std::function<void(const marrowvale_dat::DatHeader& header, std::uint64_t length)>;
std::optional<OpenArchive> open_archive(const Context& context, const HeaderOnly& header_only = {},
                                        bool salvage = false);

}  // namespace marrowvale_tool
