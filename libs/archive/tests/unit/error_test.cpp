// SPDX-License-Identifier: MIT
#include <marrowvale_dat/error.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

namespace {

using namespace marrowvale_dat;
using namespace marrowvale_dat::error;

IoError eof() { return IoError::unexpected_eof(); }

struct RenderCase {
    const char* label;
    DatError error;
    const char* decimal;
    const char* hexadecimal;
};

TEST(DatErrorDebugString, RendersEveryVariant) {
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
    const DatError from_io = IoError::from_errno(EACCES);
    ASSERT_NE(from_io.get_if<Io>(), nullptr);
    EXPECT_EQ(from_io.get_if<Io>()->error.kind, IoErrorKind::PermissionDenied);

    const DatError from_read = ReadError::end_of_data();
    ASSERT_NE(from_read.get_if<BinRead>(), nullptr);
    EXPECT_EQ(from_read.get_if<BinRead>()->error, ReadError::end_of_data());
}

TEST(ReadErrorForms, ShowKindMessageAndEveryFrame) {
    constexpr FieldSite inner{"Vector3", "y"};
    constexpr FieldSite outer{"MotionData", "velocity"};
    ReadError error = ReadError::end_of_data().with_context(inner).with_context(outer);
    ASSERT_EQ(error.frames.size(), 2u);
    EXPECT_EQ(error.frames[0].message, "While parsing field 'y' in Vector3");
    EXPECT_EQ(error.frames[0].location.line, 94u);

    const std::string printed = to_string(error);
    // The lines are those of `inner` and `outer` above.
    EXPECT_EQ(printed,
              "While parsing field 'velocity' in MotionData (at "
              "libs/archive/tests/unit/error_test.cpp:95): While parsing field 'y' in Vector3 (at "
              "libs/archive/tests/unit/error_test.cpp:94): UnexpectedEof: failed to fill whole "
              "buffer");

    const std::string debug = debug_string(error);
    EXPECT_EQ(debug,
              "ReadError { cause: Error { kind: UnexpectedEof, message: \"failed to fill whole "
              "buffer\" }, context: [\"While parsing field 'y' in Vector3 (at "
              "libs/archive/tests/unit/error_test.cpp:94)\", \"While parsing field 'velocity' in "
              "MotionData (at libs/archive/tests/unit/error_test.cpp:95)\"] }");
}

TEST(ReadErrorForms, ShowARewindFailure) {
    ReadError error = ReadError::end_of_data();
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
    EXPECT_EQ(debug_string(IoError::from_errno(EISDIR)),
              R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })");
    EXPECT_EQ(debug_string(IoError::unexpected_eof("not enough bytes in reader")),
              R"(Error { kind: UnexpectedEof, message: "not enough bytes in reader" })");
}

}  // namespace
