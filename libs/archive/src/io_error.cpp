// SPDX-License-Identifier: MIT
#include <marrowvale_common/quote.hpp>
#include <marrowvale_dat/io_error.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace marrowvale_dat::error {

// Builds I/O errors from errno values or from the library's own conditions, and renders them as
// text for debugging. An error made from errno keeps its code, while one made for an early end of
// data or a failed allocation has none, and debug_string picks its form by that difference. The
// names returned here are string literals, so the views stay valid for the whole run.
std::string_view kind_name(IoErrorKind kind) {
    switch (kind) {
        case IoErrorKind::NotFound: return "NotFound";
        case IoErrorKind::PermissionDenied: return "PermissionDenied";
        case IoErrorKind::Interrupted: return "Interrupted";
        case IoErrorKind::UnexpectedEof: return "UnexpectedEof";
        case IoErrorKind::InvalidInput: return "InvalidInput";
        case IoErrorKind::IsADirectory: return "IsADirectory";
        case IoErrorKind::NotADirectory: return "NotADirectory";
        case IoErrorKind::OutOfMemory: return "OutOfMemory";
        case IoErrorKind::Other: return "Other";
    }
    // Reached only by a value outside the listed kinds; leaving default out of the switch lets the
    // compiler warn when a new kind lacks a name.
    return "Other";
}

namespace {

IoErrorKind kind_of_errno(int code) {
    switch (code) {
        case ENOENT: return IoErrorKind::NotFound;
        case EACCES:
        case EPERM: return IoErrorKind::PermissionDenied;
        case EINTR: return IoErrorKind::Interrupted;
        case EINVAL: return IoErrorKind::InvalidInput;
        case EISDIR: return IoErrorKind::IsADirectory;
        case ENOTDIR: return IoErrorKind::NotADirectory;
        case ENOMEM: return IoErrorKind::OutOfMemory;
        // Codes without a kind of their own still keep their number and text in the IoError that
        // from_errno builds.
        default: return IoErrorKind::Other;
    }
}

}  // namespace

IoError IoError::from_errno(int code) {
    // strerror_r's GNU form may return a static string instead of filling the buffer.
    char buffer[256] = {};
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return IoError{kind_of_errno(code), text, code};
}

IoError IoError::unexpected_eof(std::string_view message) {
    // No system call failed, so os_code stays empty.
    return IoError{IoErrorKind::UnexpectedEof, std::string(message), std::nullopt};
}

IoError IoError::out_of_memory(std::uint64_t bytes, bool decompressed) {
    return IoError{
        IoErrorKind::OutOfMemory,
        fmt::format("cannot hold its {} {}bytes", bytes, decompressed ? "decompressed " : ""),
        std::nullopt};
}

std::string debug_string(const IoError& error) {
    if (error.os_code) {
        // Doubled braces print as single ones, so ENOENT gives Os { code: 2, kind: NotFound, ... }
        // on Linux.
        return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", *error.os_code,
                           kind_name(error.kind), marrowvale_common::quote(error.message));
    }
    return fmt::format("Error {{ kind: {}, message: {} }}", kind_name(error.kind),
                       marrowvale_common::quote(error.message));
}

}  // namespace marrowvale_dat::error
