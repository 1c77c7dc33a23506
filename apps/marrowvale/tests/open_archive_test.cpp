// SPDX-License-Identifier: MIT
// The program never maps an archive: a file that an updater truncates while a pass reads it must
// fail the reads past its new end, not kill the program.

#include "tool_archives.hpp"

#include <marrowvale_tool/context.hpp>

#include <gtest/gtest.h>

namespace marrowvale_tool_test {
namespace {

TEST(OpenArchive, ReadsPositionally) {
    const ToolArchive archive = sound_archive();
    marrowvale_tool::Console console;
    marrowvale_tool::StandardOutput out(console);
    const marrowvale_tool::Context context{archive.file->path(), {}, out, console};
    const auto opened = marrowvale_tool::open_archive(context);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->database.read_path(), marrowvale_dat::ReadPath::Positional);
    EXPECT_EQ(opened->length, archive.length());
}

}  // namespace
}  // namespace marrowvale_tool_test
