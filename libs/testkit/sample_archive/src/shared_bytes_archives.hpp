// SPDX-License-Identifier: MIT
#pragma once

// The archives whose entries share bytes, for passes that must read shared bytes once.

#include <marrowvale_sample_archive/sample_archive.hpp>

namespace marrowvale_sample_archive {

// options.shared_rest_entries heads leading to one rest, laid forward with `base`'s block size,
// header and tree shape.
WrittenArchive build_shared_rest_archive(const SampleOptions& options,
                                         marrowvale_test_support::ArchiveOptions base);

// options.alias_entries equal entries on one chain, laid forward likewise.
WrittenArchive build_alias_archive(const SampleOptions& options,
                                   marrowvale_test_support::ArchiveOptions base);

}  // namespace marrowvale_sample_archive
