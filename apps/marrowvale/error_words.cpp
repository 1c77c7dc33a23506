/*
 * Puts failures of the archive library into sentences for a person, with separate functions for
 * opening an archive, fetching a file and reading a motion table. The first two try the kinds of
 * error in turn and return at the first that fits, ending in the library's debug form for kinds
 * they have no words for. Parse failures carry a list of frames, innermost first, which both
 * identifies the record being read and tells where in it the reading stopped.
 */
#include <error_words.hpp>

#include <file_id.hpp>

#include <marrowvale_dat/dat_database.hpp>

#include <fmt/format.h>

#include <cstring>
#include <string_view>

namespace marrowvale_tool {

namespace {

using marrowvale_dat::DatError;
using marrowvale_dat::ReadError;
using marrowvale_dat::error::IoError;
using marrowvale_dat::error::IoErrorKind;
namespace error = marrowvale_dat::error;

// The offset just past the header, and so the least length an archive can have for its header to
// be read.
constexpr std::uint64_t HEADER_END =
    marrowvale_dat::DatHeader::HEADER_OFFSET + marrowvale_dat::DatHeader::SIZE;

// Looks at the innermost frame alone and matches the end of its text, so it depends on the
// library's wording "... in DatHeader". An error without frames matches no record.
bool frame_in(const ReadError& read, std::string_view record) {
    return !read.frames.empty() &&
           read.frames.front().message.ends_with(fmt::format(" in {}", record));
}

// "while parsing field 'y' in Vector3 (in field 'velocity' in MotionData)": innermost first.
std::string where_it_failed(const ReadError& read) {
    if (read.frames.empty()) return {};
    std::string out = " while parsing";
    constexpr std::string_view PREFIX = "While parsing";
    for (std::size_t i = 0; i < read.frames.size(); ++i) {
        std::string_view message = read.frames[i].message;
        // Removing the prefix leaves the space after it, which is why the separators added below
        // end without one. Frames after the second are joined by commas inside the same
        // parentheses.
        if (message.starts_with(PREFIX)) message.remove_prefix(PREFIX.size());
        if (i == 1) out += " (in";
        if (i > 1) out += ",";
        out += message;
    }
    if (read.frames.size() > 1) out += ")";
    return out;
}

std::string plural_bytes(std::uint64_t count) {
    return fmt::format("{} byte{}", count, count == 1 ? "" : "s");
}

std::string io_words(const IoError& io) {
    // The system's own text is preferred when there is a code; the library's message stands in
    // otherwise.
    if (io.os_code) return system_message(*io.os_code);
    return io.message;
}

}  // namespace

std::string system_message(int code) {
    char buffer[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

std::string describe_open_error(const DatError& failure, std::uint64_t archive_length) {
    if (const auto* path = failure.get_if<error::PathError>()) {
        return "cannot open the archive: " + io_words(path->source);
    }
    if (const auto* read = failure.get_if<error::BinRead>()) {
        const ReadError& cause = read->error;
        // Tested before the header frame, since a failure that has both would otherwise be told as
        // a header that cannot be read.
        if (cause.cause.kind == IoErrorKind::IsADirectory) return "is a directory, not an archive";
        if (frame_in(cause, "DatHeader")) {
            if (cause.cause.kind == IoErrorKind::UnexpectedEof) {
                return fmt::format(
                    "too short to be an archive: it is {} long, and the archive header alone "
                    "needs {} (it ends at offset 0x{:X})",
                    plural_bytes(archive_length), plural_bytes(HEADER_END), HEADER_END);
            }
            return "cannot read the archive header: " + io_words(cause.cause);
        }
        // The innermost frame alone selects this message, whatever the kind of the underlying read
        // error.
        if (frame_in(cause, "DatFileEntry")) {
            return "damaged directory: a directory node lists more entries than the 61 a node "
                   "holds";
        }
        return "cannot read the archive: " + io_words(cause.cause) + where_it_failed(cause);
    }
    if (const auto* io = failure.get_if<error::Io>()) {
        // Running out of bytes is told as damage to the directory, with the archive's length for
        // comparison; other kinds are told as read errors.
        if (io->error.kind == IoErrorKind::UnexpectedEof) {
            return fmt::format(
                "damaged directory: the block chain of a directory node runs "
                "past the end of the archive ({})",
                plural_bytes(archive_length));
        }
        return "cannot read the archive's directory: " + io_words(io->error);
    }
    if (const auto* corruption = failure.get_if<error::Corruption>()) {
        return "damaged directory: " + corruption->text;
    }
    return "cannot open the archive: " +
           error::debug_string(failure, error::NumberBase::Hexadecimal);
}

std::string describe_fetch_error(std::uint32_t id, const marrowvale_dat::DatFileEntry* entry,
                                 const DatError& failure, std::uint64_t archive_length) {
    if (failure.get_if<error::NotFound>() != nullptr) {
        return fmt::format("file {} is not in the archive", format_id(id));
    }
    if (const auto* io = failure.get_if<error::Io>()) {
        // The detailed message needs the entry's offset and size, so without an entry the same
        // failure falls through to the general words below.
        if (io->error.kind == IoErrorKind::UnexpectedEof && entry != nullptr) {
            return fmt::format(
                "file {}: its block chain from offset 0x{:08X} runs past the end of the archive "
                "({}) before giving the file's {}",
                format_id(id), entry->offset, plural_bytes(archive_length),
                plural_bytes(entry->size));
        }
        return fmt::format("file {}: cannot read it: {}", format_id(id), io_words(io->error));
    }
    if (const auto* corruption = failure.get_if<error::Corruption>()) {
        return fmt::format("file {}: {}", format_id(id), corruption->text);
    }
    if (const auto* other = failure.get_if<error::Other>()) {
        return fmt::format("file {}: {}", format_id(id), other->text);
    }
    return fmt::format("file {}: cannot read it: {}", format_id(id),
                       error::debug_string(failure, error::NumberBase::Hexadecimal));
}

std::string describe_table_error(std::uint32_t id, const ReadError& failure, std::uint64_t size,
                                 std::uint64_t position) {
    // Position 30 in a file of 32 bytes reads "a value at offset 0x1E runs past the end of its 32
    // bytes", followed by the frames if there are any.
    if (failure.cause.kind == IoErrorKind::UnexpectedEof) {
        return fmt::format(
            "motion table {} is cut short: a value at offset 0x{:X} runs past the "
            "end of its {}{}",
            format_id(id), position, plural_bytes(size), where_it_failed(failure));
    }
    return fmt::format("motion table {} cannot be read at offset 0x{:X}: {}{}", format_id(id),
                       position, io_words(failure.cause), where_it_failed(failure));
}

std::string display_path(const std::filesystem::path& path) {
    std::string out;
    for (const char c : path.native()) {
        // Plain char may be signed, and a byte such as 0xC3 would then be negative and pass the
        // test for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += fmt::format("\\x{:02X}", byte);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace marrowvale_tool
