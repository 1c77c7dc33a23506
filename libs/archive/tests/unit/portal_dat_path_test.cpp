// SPDX-License-Identifier: MIT
#include <marrowvale_dat/utils.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using marrowvale_dat::utils::get_portal_dat_path;

// A scratch source tree: <root>/libs/archive is the library's directory, <root>/dats/portal.dat
// the fallback, and <root>/elsewhere holds what the variable may name.
class PortalDatPath : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's trees.
        root_ = fs::temp_directory_path() /
                ("marrowvale-path-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // This directory has to exist although nothing is put in it: the fallback's path climbs
        // out of it with parent steps, and the system can only follow those through directories
        // that are there.
        fs::create_directories(library_dir());
        fs::create_directories(root_ / "dats");
        fs::create_directories(root_ / "elsewhere" / "a-directory");
        touch(root_ / "elsewhere" / "archive.dat");
        ::unsetenv("MARROWVALE_PORTAL_DAT");
    }
    // Both the variable and the tree go, so a value set by one test cannot decide the next one.
    void TearDown() override {
        ::unsetenv("MARROWVALE_PORTAL_DAT");
        fs::remove_all(root_);
    }

    static void touch(const fs::path& path) { std::ofstream(path) << "x"; }
    fs::path library_dir() const { return root_ / "libs" / "archive"; }
    fs::path fallback() const {
        // Paths compare element by element without resolving parent steps, so root_ / "dats" /
        // "portal.dat" names the same file but would not equal this one.
        return fs::path(library_dir().native() + "/../../dats/portal.dat");
    }
    void create_fallback() const { touch(root_ / "dats" / "portal.dat"); }

    fs::path root_;
};

TEST_F(PortalDatPath, VariableNamingSomethingWinsOverTheFallback) {
    create_fallback();
    // One value is a file and the other a directory: existing is enough to win, whatever the kind.
    for (const fs::path& named :
         {root_ / "elsewhere" / "archive.dat", root_ / "elsewhere" / "a-directory"}) {
        ::setenv("MARROWVALE_PORTAL_DAT", named.c_str(), 1);
        EXPECT_EQ(get_portal_dat_path(library_dir()), named);
    }
}

TEST_F(PortalDatPath, UnusableVariableFallsBackOrGivesNothing) {
    const std::optional<std::string> values[] = {
        std::nullopt,                                  // unset
        std::string(),                                 // empty
        (root_ / "elsewhere" / "missing.dat").string(),  // names nothing
        std::string("/tmp/\xff\xfe-not-unicode"),      // not valid UTF-8
    };
    // The pass without a fallback must come first, because the file made for the second pass stays
    // until TearDown.
    for (const bool with_fallback : {false, true}) {
        if (with_fallback) create_fallback();
        for (const auto& value : values) {
            if (value) {
                ::setenv("MARROWVALE_PORTAL_DAT", value->c_str(), 1);
            } else {
                ::unsetenv("MARROWVALE_PORTAL_DAT");
            }
            const auto found = get_portal_dat_path(library_dir());
            if (with_fallback) {
                // The fallback is joined as text: its parent steps stay in the path.
                EXPECT_EQ(found, fallback()) << value.value_or("(unset)");
            } else {
                EXPECT_EQ(found, std::nullopt) << value.value_or("(unset)");
            }
        }
    }
}

TEST_F(PortalDatPath, NonUnicodeVariableIsSkippedEvenWhenItNamesAFile) {
    // The name holds a byte that UTF-8 never uses, yet the file exists. With no fallback made, an
    // empty result can only mean that the variable was passed over.
    const fs::path odd = root_ / "elsewhere" / "odd-\xff.dat";
    touch(odd);
    ::setenv("MARROWVALE_PORTAL_DAT", odd.c_str(), 1);
    EXPECT_EQ(get_portal_dat_path(library_dir()), std::nullopt);
}

TEST_F(PortalDatPath, ARelativeValueStaysRelative) {
    // The working directory belongs to the whole process. It is put back before the check and
    // before TearDown removes the tree, or later code would run in a deleted directory.
    const fs::path here = fs::current_path();
    fs::current_path(root_ / "elsewhere");
    ::setenv("MARROWVALE_PORTAL_DAT", "archive.dat", 1);
    // The lookup has to run while the process stands in elsewhere, since only from there does the
    // bare name lead to a file.
    const auto found = get_portal_dat_path(library_dir());
    fs::current_path(here);
    EXPECT_EQ(found, fs::path("archive.dat"));
}

}  // namespace
