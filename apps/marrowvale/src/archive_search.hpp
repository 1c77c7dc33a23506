// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_common/file_descriptor.hpp>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace marrowvale_tool {

// A failed search: the path it concerns (none when nothing was found anywhere) and the message.
struct LocationError {
    std::optional<std::filesystem::path> path;
    std::string message;
};

// The archive found: its path, and that path opened read-only without waiting (a FIFO's open would
// wait for a writer), or none when something is there that cannot be opened.
struct FoundArchive {
    std::filesystem::path path;
    std::shared_ptr<const marrowvale_common::FileDescriptor> file;
};

// The archive to read, by the programs' rule (marrowvale_selections::locate_archive) from the
// path given by --archive or as the first operand (`given_by` says which). The path chosen must
// name something; the message of a search that finds nothing names every place it tried.
std::expected<FoundArchive, LocationError> find_archive(
    const std::optional<std::filesystem::path>& given, std::string_view given_by = "--archive");

}  // namespace marrowvale_tool
