// SPDX-License-Identifier: MIT
// The program never maps an archive: a file that an updater truncates while a pass reads it must
// fail the reads past its new end, not kill the program. And it opens nothing but a regular file:
// a device's reads may never end, and a FIFO's open waits for a writer.

#include "test_text.hpp"
#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_tool/context.hpp>

#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace marrowvale_tool_test {
namespace {

using marrowvale_test_support::TempDir;

TEST(OpenArchive, ReadsPositionally) {
    const ToolArchive archive = sound_archive();
    marrowvale_tool::Console console;
    marrowvale_tool::StandardOutput out(console);
    const marrowvale_tool::Context context{archive.file->path(), {}, out, console};
    const auto opened = marrowvale_tool::open_archive(context);
    ASSERT_TRUE(opened.has_value());
    // NOLINTBEGIN(bugprone-unchecked-optional-access): the check does not see ASSERT_TRUE return.
    EXPECT_EQ(opened->database.read_path(), marrowvale_dat::ReadPath::Positional);
    EXPECT_EQ(opened->length, archive.length());
    // NOLINTEND(bugprone-unchecked-optional-access)
}

// A link is followed: what it leads to is what is opened.
TEST(OpenArchive, AnArchiveReachedThroughALinkIsOpened) {
    const ToolArchive archive = sound_archive();
    const TempDir folder;
    const std::filesystem::path link = folder.file("linked.dat");
    std::filesystem::create_symlink(archive.file->path(), link);
    const ToolRun run = run_tool({"verify", "-a", link.string()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
}

std::optional<std::string> fifo_in(const TempDir& folder) {
    const std::string path = folder.file("fifo").string();
    if (::mkfifo(path.c_str(), 0600) != 0) return std::nullopt;
    return path;
}

// A socket's file stays when the socket is closed.
std::optional<std::string> socket_in(const TempDir& folder) {
    const std::string path = folder.file("socket").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket < 0) return std::nullopt;
    const bool bound =
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    if (!bound) return std::nullopt;
    return path;
}

// Only the superuser makes block devices: one the machine has, if any.
std::optional<std::string> a_block_device(const TempDir&) {
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator("/dev", error)) {
        if (item.is_block_file(error)) return item.path().string();
    }
    return std::nullopt;
}

// Where /sys is mounted.
std::optional<std::string> file_under_sys(const TempDir&) {
    const std::string path = "/sys/kernel/uevent_seqnum";
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

std::optional<std::string> link_to_null(const TempDir& folder) {
    const std::string path = folder.file("null.dat").string();
    std::error_code error;
    std::filesystem::create_symlink("/dev/null", path, error);
    if (error) return std::nullopt;
    return path;
}

struct NotRegularCase {
    std::string name;
    std::function<std::optional<std::string>(const TempDir&)> path;  // none: the machine has none
    std::string message;                                             // after "marrowvale: PATH: "
};

const NotRegularCase NOT_REGULAR_CASES[] = {
    {"character_device", [](const TempDir&) { return "/dev/null"; },
     "not a regular file (a character device)"},
    {"device_of_endless_bytes", [](const TempDir&) { return "/dev/urandom"; },
     "not a regular file (a character device)"},
    {"link_to_a_character_device", link_to_null, "not a regular file (a character device)"},
    {"block_device", a_block_device, "not a regular file (a block device)"},
    {"fifo", fifo_in, "not a regular file (a FIFO)"},
    {"socket", socket_in, "not a regular file (a socket)"},
    {"file_under_proc", [](const TempDir&) { return "/proc/self/status"; },
     "not a regular file (a file under /proc, which the kernel makes as it is read)"},
    {"file_under_sys", file_under_sys,
     "not a regular file (a file under /sys, which the kernel makes as it is read)"},
    {"folder", [](const TempDir& folder) { return folder.path().string(); },
     "is a directory, not an archive"},
};

class NotRegularFile : public ::testing::TestWithParam<NotRegularCase> {};

// Refused before it is opened, by every subcommand alike: nothing on standard output, one line on
// standard error, and nothing written.
TEST_P(NotRegularFile, IsRefusedBeforeItIsRead) {
    const TempDir folder;
    const auto path = GetParam().path(folder);
    if (!path) GTEST_SKIP() << "none on this machine";
    const TempDir target;
    const std::string expected = "marrowvale: " + *path + ": " + GetParam().message + "\n";
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"info", "-a", *path},
             {"info", *path},
             {"ls", "-a", *path},
             {"cat", "0x01000001", "-a", *path},
             {"extract", "--to", target.path().string(), "-a", *path},
             {"verify", "-a", *path},
             {"motion-table", "0x09000001", "-a", *path}}) {
        const ToolRun run = run_tool(arguments);
        EXPECT_EQ(run.exit_status, 1) << arguments.front();
        EXPECT_EQ(run.out, "") << arguments.front();
        EXPECT_EQ(run.err, expected) << arguments.front();
    }
    EXPECT_TRUE(std::filesystem::is_empty(target.path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, NotRegularFile, ::testing::ValuesIn(NOT_REGULAR_CASES),
                         case_name<NotRegularCase>);

}  // namespace
}  // namespace marrowvale_tool_test
