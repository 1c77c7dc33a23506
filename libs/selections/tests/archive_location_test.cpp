// SPDX-License-Identifier: MIT
// The programs' rule for the archive they read: the path given, else the variable's, else
// ./portal.dat. It chooses without looking at any file, so a path that names nothing is chosen
// all the same, never passed over.

#include <marrowvale_selections/archive_location.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace marrowvale_selections {
namespace {

// The variable as a case sets it, and as it was before, restored at the end.
class VariableSet {
public:
    explicit VariableSet(const std::optional<std::string>& value) {
        if (const char* before = std::getenv(NAME.c_str())) before_ = before;
        if (value) {
            ::setenv(NAME.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(NAME.c_str());
        }
    }
    ~VariableSet() {
        if (before_) {
            ::setenv(NAME.c_str(), before_->c_str(), 1);
        } else {
            ::unsetenv(NAME.c_str());
        }
    }
    VariableSet(const VariableSet&) = delete;
    VariableSet& operator=(const VariableSet&) = delete;

private:
    const std::string NAME{ARCHIVE_VARIABLE};
    std::optional<std::string> before_;
};

struct LocationCase {
    std::string name;
    std::optional<std::filesystem::path> given;
    std::optional<std::string> variable;  // unset when none
    std::vector<PlaceTried> tried;        // the last is the place chosen
};

const LocationCase LOCATION_CASES[] = {
    {"given_before_the_variable", "given.dat", "named.dat", {{ArchiveSource::Given, "given.dat"}}},
    {"given_that_names_nothing_is_chosen",
     "/no/such/folder/given.dat",
     std::nullopt,
     {{ArchiveSource::Given, "/no/such/folder/given.dat"}}},
    {"given_empty_is_still_given", "", "named.dat", {{ArchiveSource::Given, ""}}},
    {"variable_without_a_given_path",
     std::nullopt,
     "/no/such/folder/named.dat",
     {{ArchiveSource::Given}, {ArchiveSource::Variable, "/no/such/folder/named.dat"}}},
    {"working_folder_when_the_variable_is_unset",
     std::nullopt,
     std::nullopt,
     {{ArchiveSource::Given},
      {ArchiveSource::Variable},
      {ArchiveSource::WorkingFolder, "./portal.dat"}}},
    {"an_empty_variable_counts_as_unset",
     std::nullopt,
     "",
     {{ArchiveSource::Given},
      {ArchiveSource::Variable},
      {ArchiveSource::WorkingFolder, "./portal.dat"}}},
};

class LocateArchive : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocateArchive, ChoosesTheFirstPlaceThatNamesAPath) {
    const VariableSet variable(GetParam().variable);
    const ArchiveLocation location = locate_archive(GetParam().given);
    const std::vector<PlaceTried>& tried = GetParam().tried;
    EXPECT_EQ(location.path, tried.back().path);
    EXPECT_EQ(location.source, tried.back().source);
    ASSERT_EQ(location.tried.size(), tried.size());
    for (std::size_t at = 0; at < tried.size(); ++at) {
        EXPECT_EQ(location.tried[at].source, tried[at].source) << at;
        EXPECT_EQ(location.tried[at].path, tried[at].path) << at;
    }
}

std::string case_name(const ::testing::TestParamInfo<LocationCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LocateArchive, ::testing::ValuesIn(LOCATION_CASES), case_name);

}  // namespace
}  // namespace marrowvale_selections
