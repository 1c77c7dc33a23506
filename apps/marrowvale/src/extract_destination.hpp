// SPDX-License-Identifier: MIT
#pragma once

// The folder extract writes into, DIR, and its type folders DIR/TT: made when missing, opened
// once for the pass, and never reached through a symbolic link. A type folder that cannot be
// used is named once, with the count of its files that were not written.

#include <marrowvale_tool/context.hpp>
#include <marrowvale_tool/file_writer.hpp>

#include "extract_ledger.hpp"

#include <marrowvale_common/file_descriptor.hpp>
#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_selections/file_id.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace marrowvale_tool {

// Errors of the destination as a whole: no later file can fare better.
bool ends_the_pass(int error);

// One type's folder DIR/TT. Files are compared with what is there only in a folder that was
// there before, since one made now holds nothing yet.
struct TypeFolder {
    marrowvale_common::FileDescriptor folder;
    bool existed = false;
    std::unique_ptr<FolderWriter> writer;
    // Without a writer: why none of the type's files can be written, said once for them all.
    std::string unusable;
    // A new name in it was refused (EACCES): its other files that need writing are not tried.
    std::atomic<bool> refuses_names{false};
    std::atomic<std::uint64_t> lost{0};  // files of the type not written for either
};

class ExtractDestination {
public:
    // `force` replaces files that differ from the archive's.
    ExtractDestination(const Context& context, std::filesystem::path to, bool force)
        : context_(context), to_(std::move(to)), force_(force) {}

    // False when DIR is something other than a folder (reported). A folder that takes no file
    // is reported once, and takes_nothing() then holds: no file is to be written.
    bool open(std::span<const marrowvale_dat::DatFileEntry> entries);
    bool takes_nothing() const { return takes_nothing_; }

    // The folder of `id`'s type; one of the entries opened for.
    TypeFolder& folder_of(std::uint32_t id) {
        return folders_.at(marrowvale_selections::type_of(id));
    }
    const std::filesystem::path& to() const { return to_; }
    std::filesystem::path path_of(std::uint32_t id) const;

    // A line for each type folder that lost files, to come before those about its files.
    std::vector<Failure> unusable_folders() const;

private:
    bool takes_nothing_because(const std::string& reason);
    int open_type_folder(std::uint8_t type, TypeFolder& folder);

    const Context& context_;
    std::filesystem::path to_;
    bool force_ = false;
    bool takes_nothing_ = false;
    marrowvale_common::FileDescriptor destination_;
    std::map<std::uint8_t, TypeFolder> folders_;
};

}  // namespace marrowvale_tool
