// SPDX-License-Identifier: MIT
#include "archive_fixture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;
namespace fs = std::filesystem;

// What a write would change. The access time is left out, since reading alone may move it.
struct FileState {
    Bytes bytes;
    timespec modified{};
    timespec changed{};
};

FileState state_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    FileState state{Bytes(std::istreambuf_iterator<char>(in), {}), {}, {}};
    struct stat status {};
    // A fatal assertion needs a function returning void, so a failed stat is only recorded here
    // and the times stay zero.
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    state.modified = status.st_mtim;
    state.changed = status.st_ctim;
    return state;
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The access mode and flags of every descriptor this process holds on `path`, from /proc.
std::vector<int> open_flags_of(const fs::path& path) {
    std::vector<int> flags;
    // The listing holds a descriptor of its own while it runs, but that one leads to the /proc
    // directory and so never matches the path.
    for (const auto& link : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        // A link that cannot be read gives an empty path, which matches nothing and is skipped.
        // Link targets are absolute and resolved, so the caller must pass a canonical path.
        if (fs::read_symlink(link.path(), ignored) != path) continue;
        std::ifstream info("/proc/self/fdinfo/" + link.path().filename().string());
        std::string key;
        while (info >> key) {
            if (key == "flags:") {
                std::string octal;
                info >> octal;
                // The kernel prints the flags in octal, so base 8 is needed: "0100" is 64, not
                // 100.
                flags.push_back(std::stoi(octal, nullptr, 8));
            }
        }
    }
    return flags;
}

// Opening and reading never write: the bytes and both times stay, and the descriptor is read-only
// and closed on exec.
TEST(ArchiveIsReadOnly, OpeningAndFetchingLeaveTheFileAsItWas) {
    std::vector<FileSpec> files;
    for (std::uint32_t i = 0; i < 50; ++i) {
        // Sizes run from 2000 to 2490 bytes, and files are compressed in turn with stored ones, so
        // both kinds of fetch are covered.
        files.push_back(
            {.id = i + 1, .bytes = patterned(2000 + i * 10, i), .compress = i % 2 == 0});
    }
    TempDir directory;
    // If the temporary directory lay behind a symlink, the plain path would differ from the one
    // /proc shows, and no descriptor would be found.
    const fs::path path = fs::canonical(directory.path()) / "portal.dat";
    write_archive(files).write_to(path);
    ::chmod(path.c_str(), 0444);
    // Let a write, were there one, show in the times.
    const FileState before = state_of(path);
    ::usleep(20'000);

    for (const ReadPath read_path : {ReadPath::Mapped, ReadPath::Positional}) {
        const auto opened = DatDatabase::open(path, {.read_path = read_path});
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        for (const FileSpec& file : files) EXPECT_EQ(opened->get_file(file.id), file.bytes);

        const std::vector<int> flags = open_flags_of(path);
        // Exactly one on either read path; the assertion also guards the index below.
        ASSERT_EQ(flags.size(), 1u);
        // O_RDONLY is zero on Linux, so it cannot be tested as a bit: the access mode is masked
        // out and compared.
        EXPECT_EQ(flags[0] & O_ACCMODE, O_RDONLY);
        EXPECT_NE(flags[0] & O_CLOEXEC, 0);
    }

    const FileState after = state_of(path);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_TRUE(same_time(after.modified, before.modified));
    EXPECT_TRUE(same_time(after.changed, before.changed));
    // The database of each round was closed at the end of its loop body, and state_of closed its
    // own stream on returning.
    EXPECT_TRUE(open_flags_of(path).empty()) << "the descriptor outlives the database";
}

}  // namespace
}  // namespace marrowvale_dat::testing
