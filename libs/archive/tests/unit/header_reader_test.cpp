// An internal header of the library (src/), reached through marrowvale::dat_internal.
#include "header_reader.hpp"

#include <marrowvale_dat/byte_cursor.hpp>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace marrowvale_dat;
using error::IoError;

// A cursor over header bytes whose seek back can be made to fail.
class ScriptedSource {
public:
    ScriptedSource(std::size_t length, bool seek_fails)
        : cursor_(std::vector<std::uint8_t>(length, 0x11)), seek_fails_(seek_fails) {}

    // The cursor's position cannot fail; the expected around it is there only for the caller, and
    // a scripted failure comes from seek alone.
    std::expected<std::uint64_t, IoError> stream_position() const { return cursor_.position(); }
    std::expected<void, IoError> seek(std::uint64_t position) {
        // Returns before the cursor moves, so a refused seek leaves the position where reading
        // stopped.
        if (seek_fails_) return std::unexpected(IoError::from_errno(EIO));
        cursor_.set_position(position);
        return {};
    }
    std::expected<std::uint32_t, ReadError> read_u32() { return cursor_.read_u32(); }
    template <std::size_t N>
    std::expected<std::array<std::uint8_t, N>, ReadError> read_array() {
        return cursor_.read_array<N>();
    }
    std::uint64_t position() const { return cursor_.position(); }

private:
    ByteCursor cursor_;
    bool seek_fails_;
};

TEST(HeaderReader, ReadsAllSeventeenFields) {
    ScriptedSource source(80, false);
    const auto header = detail::read_dat_header(source);
    ASSERT_TRUE(header.has_value());
    // With 0x11 in every byte a u32 reads the same in either byte order, so the values cannot show
    // a swapped field; the position of 80 shows how much was read.
    EXPECT_EQ(header->magic, 0x11111111u);
    EXPECT_EQ(header->version_minor, 0x11111111u);
    EXPECT_EQ(source.position(), 80u);
}

TEST(HeaderReader, RewindsToTheHeaderStartAfterAFailure) {
    // Half of the 80 bytes: old_lru is the first field they do not cover. The source started at 0,
    // so that is where the rewind must end.
    ScriptedSource source(40, false);
    const auto header = detail::read_dat_header(source);
    ASSERT_FALSE(header.has_value());
    EXPECT_EQ(header.error().frames.at(0).message, "While parsing field 'old_lru' in DatHeader");
    EXPECT_FALSE(header.error().rewind_failure.has_value());
    EXPECT_EQ(source.position(), 0u);
}

TEST(HeaderReader, ReportsAFailedRewindBesideTheFieldError) {
    // Ten bytes run out in file_size, and then the seek back fails as well. The second error must
    // stand beside the first, not replace it.
    ScriptedSource source(10, true);
    const auto header = detail::read_dat_header(source);
    ASSERT_FALSE(header.has_value());
    EXPECT_EQ(header.error().frames.at(0).message, "While parsing field 'file_size' in DatHeader");
    ASSERT_TRUE(header.error().rewind_failure.has_value());
    EXPECT_EQ(header.error().rewind_failure->os_code, EIO);
    // This text contains the line number of a declaration in dat_database.hpp and the system's
    // wording for EIO, so moving that declaration changes what is expected here.
    EXPECT_EQ(to_string(header.error()),
              "While parsing field 'file_size' in DatHeader (at "
              "libs/archive/include/marrowvale_dat/dat_database.hpp:27): UnexpectedEof: failed to "
              "fill whole buffer; rewinding after a failure: Other: Input/output error");
}

}  // namespace
