// SPDX-License-Identifier: MIT
#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/error.hpp>
#include <marrowvale_dat/file_index.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

namespace {

using namespace marrowvale_dat;
using namespace marrowvale_dat::error;

// Pins the exact text of the archive's errors and how they are built up. An IoError or ReadError
// from a lower layer converts into a DatError, which may also carry an ErrorSite saying where in
// the archive the failure arose. debug_string gives the structured form, message the sentence for
// a user, and to_string the chain of a ReadError's context. The expected texts are compared whole,
// so a change of wording, escaping or frame order fails here.
IoError eof() { return IoError::unexpected_eof(); }

struct RenderCase {
    const char* label;
    DatError error;
    const char* decimal;
    // Expected with NumberBase::Hexadecimal: ids and other bare numbers become eight upper-case
    // digits, so 10 is 0x0000000A. Variants without such a number read the same in both columns,
    // and a system error code stays decimal.
    const char* hexadecimal;
};

TEST(DatErrorDebugString, RendersEveryVariant) {
    // No with_context call follows, so the rendered context list is empty.
    const ReadError framed = ReadError::end_of_data();
    const RenderCase cases[] = {
        {"Io", eof(),
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))",
         R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))"},
        {"BinRead", framed,
         R"(BinRead(ReadError { cause: Error { kind: UnexpectedEof, )"
         R"(message: "failed to fill whole buffer" }, context: [] }))",
         R"(BinRead(ReadError { cause: Error { kind: UnexpectedEof, )"
         R"(message: "failed to fill whole buffer" }, context: [] }))"},
        {"NotFound", NotFound{0x09000001}, "NotFound(150994945)", "NotFound(0x09000001)"},
        {"DuplicateId", DuplicateId{7}, "DuplicateId(7)", "DuplicateId(0x00000007)"},
        {"DuplicateNamespacedId", DuplicateNamespacedId{"cell", 4294967295u},
         R"(DuplicateNamespacedId { namespace: "cell", file_id: 4294967295 })",
         R"(DuplicateNamespacedId { namespace: "cell", file_id: 0xFFFFFFFF })"},
        {"InvalidMagic", InvalidMagic{"bad"}, R"(InvalidMagic("bad"))", R"(InvalidMagic("bad"))"},
        {"UnsupportedVersion", UnsupportedVersion{3}, "UnsupportedVersion(3)",
         "UnsupportedVersion(0x00000003)"},
        {"InvalidNamespace", InvalidNamespace{"x"}, R"(InvalidNamespace("x"))",
         R"(InvalidNamespace("x"))"},
        {"Corruption", Corruption{"loop"}, R"(Corruption("loop"))", R"(Corruption("loop"))"},
        {"DecompressionFailed", DecompressionFailed{10}, "DecompressionFailed(10)",
         "DecompressionFailed(0x0000000A)"},
        {"PathError", PathError{"dats/a\"b.dat", IoError::from_errno(ENOENT)},
         R"(PathError { path: "dats/a\"b.dat", source: Os { code: 2, kind: NotFound, )"
         R"(message: "No such file or directory" } })",
         R"(PathError { path: "dats/a\"b.dat", source: Os { code: 2, kind: NotFound, )"
         R"(message: "No such file or directory" } })"},
        {"Other", Other{"tab\there"}, R"(Other("tab\there"))", R"(Other("tab\there"))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(debug_string(c.error), c.decimal);
        EXPECT_EQ(debug_string(c.error, NumberBase::Hexadecimal), c.hexadecimal);
    }
}

TEST(DatErrorDebugString, EscapesQuotesBackslashesAndControlCharacters) {
    EXPECT_EQ(quote("a\"b\\c\nd\re\x01"), R"("a\"b\\c\nd\re\u{1}")");
    EXPECT_EQ(quote(""), R"("")");
}

// Paths and texts come from outside: a name with a C1 control (U+0085, next line) or bytes that
// are not UTF-8 must not reach a terminal raw.
TEST(DatErrorDebugString, EscapesC1ControlsAndBytesThatAreNotUtf8) {
    const std::string next_line = "\xc2\x85";
    // Valid controls are escaped as code points, invalid bytes one by one as \x. The explicit
    // length 3 keeps the NUL inside the text, which a plain literal would end at. U+009F is the
    // last C1 control and is escaped; U+00A0 just after it passes through unchanged. In the last
    // row 0xE2 0x86 starts a three-byte character that never completes, yet the valid U+0085
    // behind it is still recognised.
    const std::pair<DatError, const char*> cases[] = {
        {PathError{"dats/" + next_line + "\xff\xfe.dat", IoError::from_errno(ENOENT)},
         R"(PathError { path: "dats/\u{85}\xff\xfe.dat", )"
         R"(source: Os { code: 2, kind: NotFound, message: "No such file or directory" } })"},
        {Corruption{std::string("a\0b", 3) + next_line + "\xc2\x9f\xc2\xa0"},
         "Corruption(\"a\\0b\\u{85}\\u{9f}\xc2\xa0\")"},
        {DuplicateNamespacedId{"\xe2\x86" + next_line, 1},
         R"(DuplicateNamespacedId { namespace: "\xe2\x86\u{85}", file_id: 1 })"},
    };
    for (const auto& [error, rendered] : cases) EXPECT_EQ(debug_string(error), rendered);
}

TEST(DatError, LowerLayerErrorsConvertImplicitly) {
    // The = form compiles only while the conversion is implicit; an explicit constructor would
    // break it.
    const DatError from_io = IoError::from_errno(EACCES);
    ASSERT_NE(from_io.get_if<Io>(), nullptr);
    EXPECT_EQ(from_io.get_if<Io>()->error.kind, IoErrorKind::PermissionDenied);

    const DatError from_read = ReadError::end_of_data();
    // get_if gives null for another variant, so this has to stop the test before the pointer is
    // used.
    ASSERT_NE(from_read.get_if<BinRead>(), nullptr);
    EXPECT_EQ(from_read.get_if<BinRead>()->error, ReadError::end_of_data());
}

// A failed read of a record is told in words by where it failed, not by the record's name: the
// entry reader's end of data is an overfull node only where the walk says so, with its count.
TEST(DatErrorMessage, ARecordThatRanOutIsToldByItsSite) {
    const ReadError entry = ReadError::end_of_data(1716).with_context(DatFileEntry::bit_flags_site);
    const ReadError header = ReadError::end_of_data(8).with_context(DatHeader::file_size_site);
    // Each read error appears twice, with and without a site, so the differing messages come from
    // the site alone. For the header, the site's offset 320 plus an 80-byte record gives the 400
    // bytes, 0x190, that the message asks for, against an archive of 330.
    const struct {
        const char* label;
        DatError error;
        const char* message;
    } cases[] = {
        {"an overfull node",
         {entry,
          {.subject = ErrorSite::Subject::DirectoryNode,
           .chain = 0x400,
           .offset = 0x400,
           .entry_count = 62}},
         "damaged directory: the directory node at 0x00000400 lists more entries than the 61 a "
         "node holds"},
        {"an entry read elsewhere", entry,
         "cannot read the archive: failed to fill whole buffer while parsing field 'bit_flags' in "
         "DatFileEntry"},
        {"the archive's header",
         {header, {.subject = ErrorSite::Subject::Header, .offset = 320, .archive_length = 330}},
         "too short to be an archive: it is 330 bytes long, and the archive header alone needs "
         "400 bytes (it ends at offset 0x190)"},
        {"a header read elsewhere", header,
         "cannot read the archive: failed to fill whole buffer while parsing field 'file_size' in "
         "DatHeader"},
    };
    for (const auto& c : cases) EXPECT_EQ(message(c.error), c.message) << c.label;
}

TEST(ReadErrorForms, ShowKindMessageAndEveryFrame) {
    constexpr FieldSite inner{"Vector3", "y"};
    // Must stay on a different line from inner: each site records the line it stands on, and the
    // checks below tell the two frames apart by it.
    constexpr FieldSite outer{"MotionData", "velocity"};
    // Frames are appended as the error travels outwards, so index 0 is the innermost field.
    ReadError error = ReadError::end_of_data().with_context(inner).with_context(outer);
    ASSERT_EQ(error.frames.size(), 2u);
    EXPECT_EQ(error.frames[0].message, "While parsing field 'y' in Vector3");
    EXPECT_EQ(error.frames[0].location, inner.location);
    EXPECT_EQ(error.frames[1].location, outer.location);
    ASSERT_NE(inner.location.line, outer.location.line);

    // Each frame shows the line of the site it was made from.
    const std::string at_inner =
        fmt::format("libs/archive/tests/unit/error_test.cpp:{}", inner.location.line);
    // The line number is taken from the site so that edits above do not break the test; the path
    // is spelled out and must follow the file if it moves.
    const std::string at_outer =
        fmt::format("libs/archive/tests/unit/error_test.cpp:{}", outer.location.line);
    // Reads from the outside in: velocity, then y, then the cause. The debug form below keeps the
    // stored order instead, y before velocity.
    EXPECT_EQ(to_string(error), "While parsing field 'velocity' in MotionData (at " + at_outer +
                                    "): While parsing field 'y' in Vector3 (at " + at_inner +
                                    "): UnexpectedEof: failed to fill whole buffer");
    EXPECT_EQ(debug_string(error),
              "ReadError { cause: Error { kind: UnexpectedEof, message: \"failed to fill whole "
              "buffer\" }, context: [\"While parsing field 'y' in Vector3 (at " +
                  at_inner + ")\", \"While parsing field 'velocity' in MotionData (at " + at_outer +
                  ")\"] }");
}

TEST(ReadErrorForms, ShowARewindFailure) {
    ReadError error = ReadError::end_of_data();
    // A rewind failure sits beside the cause and adds no frame. Both forms put it last, but only
    // the debug form shows its system code, 5.
    error.rewind_failure = IoError::from_errno(EIO);
    EXPECT_EQ(to_string(error),
              "UnexpectedEof: failed to fill whole buffer; rewinding after a failure: Other: "
              "Input/output error");
    EXPECT_EQ(debug_string(error),
              "ReadError { cause: Error { kind: UnexpectedEof, message: \"failed to fill whole "
              "buffer\" }, context: [], rewinding after a failure: Os { code: 5, kind: Other, "
              "message: \"Input/output error\" } }");
}

TEST(IoErrorForms, NameKindAndSystemMessage) {
    // An error made from errno renders as Os with its code and the system's own message; one made
    // without errno renders as Error, with no code and the text it was given.
    EXPECT_EQ(debug_string(IoError::from_errno(EISDIR)),
              R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })");
    EXPECT_EQ(debug_string(IoError::unexpected_eof("not enough bytes in reader")),
              R"(Error { kind: UnexpectedEof, message: "not enough bytes in reader" })");
}

}  // namespace
