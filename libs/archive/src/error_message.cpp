// SPDX-License-Identifier: MIT
// One line of words for each error, from its variant and from the site recorded where it arose.

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/error.hpp>
#include <marrowvale_dat/format.hpp>

#include "read_failure_words.hpp"

#include <fmt/format.h>

namespace marrowvale_dat::error {

namespace {

using format::HEADER_END;

using Subject = ErrorSite::Subject;

// "file 0x01000007", "the directory node at 0x00000400", "the block chain at 0x00000400".
std::string subject_words(const ErrorSite& site) {
    // There is no default label, so that compilers can warn when a new Subject has no case.
    // Unknown leaves the switch for the general words below it.
    switch (site.subject) {
        case Subject::File:
            return fmt::format("file 0x{:08X}", site.id);
        case Subject::DirectoryNode:
            return fmt::format("the directory node at 0x{:08X}", site.chain);
        case Subject::Chain:
            return fmt::format("the block chain at 0x{:08X}", site.chain);
        case Subject::Header:
            return "the archive header";
        case Subject::Unknown:
            break;
    }
    return "the archive";
}

// Tests whether an offset is present, not its value: offset 0 is printed as 0x00000000.
std::string offset_words(const ErrorSite& site) {
    return site.offset ? fmt::format("0x{:08X}", *site.offset) : std::string("an unknown offset");
}

// A directory that cannot be read leaves the whole archive unreadable: said first.
std::string in_context(const ErrorSite& site, std::string words) {
    // reason_words() in directory_loss.cpp strips exactly this opening, so both spellings, and the
    // ones written out in this file, must change together.
    if (site.subject == Subject::DirectoryNode) return "damaged directory: " + words;
    if (site.subject == Subject::File) return fmt::format("file 0x{:08X}: {}", site.id, words);
    return words;
}

// The order of the tests matters, since one error can meet several: shrinking first, then the
// library's own allocation failure, then a chain past the end, then a site without a subject, and
// last the general form.
std::string io_message(const IoError& io, const ErrorSite& site) {
    // Tested before the kind, because a shrunken archive that shows up as UnexpectedEof would
    // otherwise be told as a chain running past the end.
    if (site.shrank) {
        return fmt::format("the archive shrank while it was read: {}, offset {}",
                           site.subject == Subject::File ? fmt::format("file 0x{:08X}", site.id)
                                                         : subject_words(site),
                           offset_words(site));
    }
    // An out-of-memory error that carries a system code is not caught here and gets the general
    // words further down.
    if (io.kind == IoErrorKind::OutOfMemory && !io.os_code) {
        // Ours: the message says what the memory was for.
        const std::string words = io.message + ": out of memory";
        // in_context() adds nothing for a chain, so its name is put in front here.
        if (site.subject == Subject::Chain) return subject_words(site) + ": " + words;
        return in_context(site, words);
    }
    // Without a subject there is no chain to name, so such an error goes on to the plain words
    // below.
    if (io.kind == IoErrorKind::UnexpectedEof && site.subject != Subject::Unknown) {
        // A chain subject already reads "the block chain at ..."; the longer opening would name it
        // twice.
        std::string chain = site.subject == Subject::Chain
                                ? subject_words(site)
                                : "the block chain of " + subject_words(site);
        std::string words = fmt::format("{} runs past the end of the archive at {} ({})", chain,
                                        offset_words(site), bytes_words(site.archive_length));
        // in_context() would not do here: for a file it would put the id in front of words that
        // already contain it.
        return site.subject == Subject::DirectoryNode ? "damaged directory: " + words : words;
    }
    if (site.subject == Subject::Unknown) return "cannot read the archive: " + io_words(io);
    return fmt::format("cannot read {} at {}: {}", subject_words(site), offset_words(site),
                       io_words(io));
}

std::string read_message(const ReadError& read, const ErrorSite& site) {
    // Comes before the header test, so that a directory given as the archive is named as such even
    // when the failure arose while reading the header.
    if (read.cause.kind == IoErrorKind::IsADirectory) return "is a directory, not an archive";
    if (site.subject == Subject::Header) {
        if (read.cause.kind == IoErrorKind::UnexpectedEof) {
            return fmt::format(
                "too short to be an archive: it is {} long, and the archive header alone needs "
                "{} (it ends at offset 0x{:X})",
                bytes_words(site.archive_length), bytes_words(HEADER_END), HEADER_END);
        }
        return "cannot read the archive header: " + io_words(read.cause);
    }
    // read_node() sets entry_count when a node's count is above MAX_NODE_ENTRIES, and pairs it
    // with an end-of-data error. Without this test that error would be told as a failed read. The
    // 61 is written out in the text and must follow that constant.
    if (site.entry_count) {
        return fmt::format("damaged directory: {} lists more entries than the 61 a node holds",
                           subject_words(site));
    }
    return "cannot read the archive: " + io_words(read.cause) + where_it_failed(read);
}

}  // namespace

// Picks the words by the variant's type and fills them in from the site. For example, a Corruption
// raised at a DirectoryNode site gets its own text after "damaged directory: ".
std::string message(const DatError& failure) {
    const ErrorSite& site = failure.site();
    return std::visit(
        [&](const auto& variant) -> std::string {
            using Variant = std::decay_t<decltype(variant)>;
            // The branches must be `if constexpr`: the lambda is instantiated for each
            // alternative, and members such as `error` or `id` exist only in some.
            if constexpr (std::is_same_v<Variant, Io>) {
                return io_message(variant.error, site);
            } else if constexpr (std::is_same_v<Variant, BinRead>) {
                return read_message(variant.error, site);
            } else if constexpr (std::is_same_v<Variant, NotFound>) {
                // The id comes from the variant, so these words hold even if the site records no
                // file.
                return fmt::format("file 0x{:08X} is not in the archive", variant.id);
            } else if constexpr (std::is_same_v<Variant, PathError>) {
                return "cannot open the archive: " + io_words(variant.source);
            } else if constexpr (std::is_same_v<Variant, Corruption> ||
                                 std::is_same_v<Variant, Other>) {
                return in_context(site, variant.text);
            } else {
                // Alternatives not named above end here, including new ones, without a compile
                // error. A DuplicateId of 7 at the site of file 7 reads "file 0x00000007:
                // DuplicateId(0x00000007)".
                return in_context(site, debug_string(failure, NumberBase::Hexadecimal));
            }
        },
        failure.value());
}

}  // namespace marrowvale_dat::error
