// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/export.hpp>
#include <marrowvale_formats/text_sink.hpp>

#include <marrowvale_dat/directory_loss.hpp>
#include <marrowvale_dat/verify.hpp>

#include <optional>
#include <span>

namespace marrowvale_formats {

// What a verification found, as one JSON object, one member a line:
//
//   {
//    "files": N, "files_checked": N, "decompressed": N, "motion_tables_parsed": N,
//    "damaged": [{"id": "0x0A000002", "kind": "failed", "message": "..."}, ...],
//    "warnings": [...],
//    "status": "sound", "damaged" (files or directory), "stopped" or "failed" (the pass itself),
//    "losses": [...]
//   }
//
// A directory node's finding names it with "node" instead of "id". "losses" is there only when
// `losses` is given (a salvage open): the directory's losses, each {"kind", "node", "parent",
// "message"}, offsets as "0x00000C00", the root's parent null.
MARROWVALE_FORMATS_EXPORT void write_verify_json(
    const marrowvale_dat::VerifyReport& report,
    std::optional<std::span<const marrowvale_dat::DirectoryLoss>> losses, TextSink& sink);

}  // namespace marrowvale_formats
