// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_common/quote.hpp>
#include <marrowvale_dat/io_error.hpp>
#include <marrowvale_dat/read_error.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace marrowvale_dat::error {

// The variants of DatError, in declaration order. Each owns its payload.
struct Io { IoError error; };
struct BinRead { ReadError error; };
struct NotFound { std::uint32_t id; };
struct DuplicateId { std::uint32_t id; };
struct DuplicateNamespacedId { std::string name_space; std::uint32_t file_id; };
struct InvalidMagic { std::string text; };
struct UnsupportedVersion { std::uint32_t version; };
struct InvalidNamespace { std::string text; };
struct Corruption { std::string text; };
struct DecompressionFailed { std::uint32_t value; };
struct PathError { std::filesystem::path path; IoError source; };
struct Other { std::string text; };

// What was being read when an error arose, and where: recorded by the code that makes the error,
// so that its message can name the file and the offset. It is not part of the debug form.
struct ErrorSite {
    enum class Subject : std::uint8_t {
        Unknown,
        Header,         // the archive's fixed header
        DirectoryNode,  // `chain` is the node's offset; `entry_count` set when it is overfull
        File,           // `id` is the file's; `chain` and `size` its entry's offset and size
        Chain,          // a chain read by its offset alone: `chain` and `size`
    };
    Subject subject = Subject::Unknown;
    std::uint32_t id = 0;
    std::uint32_t chain = 0;
    std::uint32_t size = 0;
    std::optional<std::uint64_t> offset{};  // where the read that failed began
    std::uint64_t archive_length = 0;     // as the archive was when opened
    // The read met the end of the file inside the length it had when opened.
    bool shrank = false;
    // A directory node that announces more entries than the 61 it has room for: the count it
    // announces, which its error (the entry reader's end of data) cannot say.
    std::optional<std::uint32_t> entry_count{};

    friend bool operator==(const ErrorSite&, const ErrorSite&) = default;
};

// The archive library's one error type.
class DatError {
public:
    using Variant = std::variant<Io, BinRead, NotFound, DuplicateId, DuplicateNamespacedId,
                                 InvalidMagic, UnsupportedVersion, InvalidNamespace, Corruption,
                                 DecompressionFailed, PathError, Other>;

    // The two conversions by which lower-layer errors travel upwards unchanged.
    DatError(IoError error) : value_(Io{std::move(error)}) {}     // NOLINT(implicit)
    DatError(ReadError error) : value_(BinRead{std::move(error)}) {}  // NOLINT(implicit)

    template <class V>
        requires std::is_constructible_v<Variant, V&&> &&
                 (!std::is_same_v<std::remove_cvref_t<V>, IoError>) &&
                 (!std::is_same_v<std::remove_cvref_t<V>, ReadError>)
    // The constraint admits only the variant's alternatives, never a DatError, so the copy and
    // move constructors stay the ones chosen for a DatError.
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload)
    DatError(V&& variant) : value_(std::forward<V>(variant)) {}  // NOLINT(implicit)

    // An error together with where it arose.
    template <class V>
    DatError(V&& variant, ErrorSite site) : DatError(std::forward<V>(variant)) {
        site_ = site;
    }

    const Variant& value() const { return value_; }
    const ErrorSite& site() const { return site_; }

    template <class V>
    const V* get_if() const { return std::get_if<V>(&value_); }

private:
    Variant value_;
    ErrorSite site_;
};

enum class NumberBase : std::uint8_t { Decimal, Hexadecimal };

// NotFound(150994945); PathError { path: "a \"b\"", source: Os { ... } }. Numbers in decimal
// unless the hexadecimal form is asked for; texts and paths quoted and escaped.
MARROWVALE_DAT_EXPORT std::string debug_string(const DatError& error, NumberBase base = NumberBase::Decimal);

// The error in one line of words, ids and offsets in hexadecimal: "the block chain of file
// 0x01000007 runs past the end of the archive at 0x0BF75000 (1221 bytes)". The variant says what
// went wrong, the site where.
MARROWVALE_DAT_EXPORT std::string message(const DatError& failure);

// A text between double quotes, with quotes, backslashes, control characters and bytes that are
// not UTF-8 escaped: the form of every text and path in the debug forms.
using marrowvale_common::quote;

}  // namespace marrowvale_dat::error

namespace marrowvale_dat {
using error::DatError;
using error::ErrorSite;
}
