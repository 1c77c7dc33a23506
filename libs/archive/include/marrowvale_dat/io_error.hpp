// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/export.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marrowvale_dat::error {

// The kind of an I/O failure, as the operating system or one of our readers reports it.
enum class IoErrorKind : std::uint8_t {
    NotFound,
    PermissionDenied,
    Interrupted,
    UnexpectedEof,
    InvalidInput,
    IsADirectory,
    NotADirectory,
    OutOfMemory,
    Other,
};

MARROWVALE_DAT_EXPORT std::string_view kind_name(IoErrorKind kind);

// An I/O error: a kind and a message, and the errno when the operating system raised it.
struct MARROWVALE_DAT_EXPORT IoError {
    IoErrorKind kind = IoErrorKind::Other;
    std::string message;
    std::optional<int> os_code;

    static IoError from_errno(int code);
    // The readers' own end-of-data error ("failed to fill whole buffer").
    static IoError unexpected_eof(std::string_view message = "failed to fill whole buffer");
    // Memory for `bytes` bytes that could not be had: those of a file, decompressed or as stored.
    // The message says what the memory was for ("cannot hold its 4096 decompressed bytes").
    static IoError out_of_memory(std::uint64_t bytes, bool decompressed);

    friend bool operator==(const IoError&, const IoError&) = default;
};

// Os { code: 2, kind: NotFound, message: "No such file or directory" } for an operating-system
// error, Error { kind: UnexpectedEof, message: "failed to fill whole buffer" } for one of our own.
MARROWVALE_DAT_EXPORT std::string debug_string(const IoError& error);

}  // namespace marrowvale_dat::error
