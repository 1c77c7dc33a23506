// SPDX-License-Identifier: MIT
// The sites of the records the archive's readers read field by field: a read error names the
// line of the field's declaration, which each site records where it stands. A site moved off its
// field's line (a reformat that splits the two) names the wrong line.

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/file_index.hpp>

#include <marrowvale_common/math.hpp>
#include <marrowvale_test_support/source_line.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace marrowvale_dat::testing {
namespace {

using marrowvale_common::math::Vector3;
using marrowvale_test_support::source_line;

TEST(FieldSites, EachStandsOnTheLineThatDeclaresItsField) {
    constexpr std::string_view HEADER = "libs/archive/include/marrowvale_dat/dat_database.hpp";
    constexpr std::string_view ENTRY = "libs/archive/include/marrowvale_dat/file_index.hpp";
    constexpr std::string_view MATH = "libs/common/include/marrowvale_common/math.hpp";
    const struct {
        const FieldSite& site;
        std::string_view file;
    } cases[] = {
        {DatHeader::magic_site, HEADER},
        {DatHeader::block_size_site, HEADER},
        {DatHeader::file_size_site, HEADER},
        {DatHeader::dataset_site, HEADER},
        {DatHeader::subset_site, HEADER},
        {DatHeader::free_head_site, HEADER},
        {DatHeader::free_tail_site, HEADER},
        {DatHeader::free_count_site, HEADER},
        {DatHeader::root_offset_site, HEADER},
        {DatHeader::new_lru_site, HEADER},
        {DatHeader::old_lru_site, HEADER},
        {DatHeader::use_lru_site, HEADER},
        {DatHeader::master_map_id_site, HEADER},
        {DatHeader::engine_version_site, HEADER},
        {DatHeader::game_version_site, HEADER},
        {DatHeader::version_string_site, HEADER},
        {DatHeader::version_minor_site, HEADER},
        {DatFileEntry::bit_flags_site, ENTRY},
        {DatFileEntry::id_site, ENTRY},
        {DatFileEntry::offset_site, ENTRY},
        {DatFileEntry::size_site, ENTRY},
        {DatFileEntry::timestamp_site, ENTRY},
        {DatFileEntry::version_site, ENTRY},
        {Vector3::x_site, MATH},
        {Vector3::y_site, MATH},
        {Vector3::z_site, MATH},
    };
    for (const auto& [site, file] : cases) {
        const std::string field(site.field);
        SCOPED_TRACE(std::string(site.record) + "::" + field);
        EXPECT_EQ(site.location.file, file);
        const std::string line = source_line(site.location.file, site.location.line);
        EXPECT_TRUE(line.find(" " + field + "{};") != std::string::npos)
            << "line " << site.location.line << " does not declare the field: " << line;
    }
}

}  // namespace
}  // namespace marrowvale_dat::testing
