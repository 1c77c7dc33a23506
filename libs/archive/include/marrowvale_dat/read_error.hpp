// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_common/field_site.hpp>
#include <marrowvale_dat/io_error.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrowvale_dat {

using marrowvale_common::FieldSite;
using error::IoError;

using marrowvale_common::SourcePlace;

// One layer of context around a read failure: which field of which record was being read, and
// where that field is declared.
struct ContextFrame {
    std::string message;  // "While parsing field 'root_offset' in DatHeader"
    SourcePlace location;
    // The names in the message, for messages of other forms.
    std::string_view record;  // "DatHeader"
    std::string_view field;   // "root_offset"

    friend bool operator==(const ContextFrame&, const ContextFrame&) = default;
};

// The error of the structured binary readers: an I/O error, optionally wrapped in context frames
// (innermost first), the failure of the rewind that follows a failed record, if it failed, and
// where in the bytes being read the read that failed began, when the reader knows. The offset is
// for messages in words; the printed and debug forms leave it out.
struct MARROWVALE_DAT_EXPORT ReadError {
    IoError cause;
    std::vector<ContextFrame> frames;
    std::optional<IoError> rewind_failure;
    std::optional<std::uint64_t> offset;

    // The readers' plain end-of-data error, without context; at `offset` when it is known.
    static ReadError end_of_data(std::optional<std::uint64_t> offset = std::nullopt) {
        return {IoError::unexpected_eof(), {}, {}, offset};
    }

    ReadError with_context(const FieldSite& site) &&;

    friend bool operator==(const ReadError&, const ReadError&) = default;
};

// Printed form: every frame, outermost first, then the cause, and the rewind failure if any:
// "While parsing field 'y' in Vector3 (at libs/common/.../math.hpp:13): UnexpectedEof: failed to
// fill whole buffer", the line being the one that declares the field.
MARROWVALE_DAT_EXPORT std::string to_string(const ReadError& error);

// Debug form: ReadError { cause: Error { ... }, context: ["While parsing ... (at file:line)"] }.
MARROWVALE_DAT_EXPORT std::string debug_string(const ReadError& error);

// Wraps the failure of one field's read in that field's context frame.
template <class T>
std::expected<T, ReadError> in_field(std::expected<T, ReadError> result, const FieldSite& site) {
    if (!result) return std::unexpected(std::move(result.error()).with_context(site));
    return result;
}

}  // namespace marrowvale_dat
