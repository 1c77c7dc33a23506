// SPDX-License-Identifier: MIT
// Writes a motion table as JSON on standard output:
//
//   motion_table_json ARCHIVE [ID]   ID in hexadecimal, 0x09000001 by default
//
// The table's maps are hash maps in no order, so each is sorted by key first. Ids are strings
// "0x8000003D"; a float that is not finite is the string "NaN", "inf" or "-inf".

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/error.hpp>
#include <marrowvale_dat/file_type/motion_table.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

namespace mt = marrowvale_dat::file_type::motion_table;

void put_id(std::uint32_t id) { std::printf("\"0x%08X\"", static_cast<unsigned>(id)); }

void put_float(float value) {
    if (std::isnan(value)) {
        std::fputs("\"NaN\"", stdout);
    } else if (std::isinf(value)) {
        std::fputs(value > 0 ? "\"inf\"" : "\"-inf\"", stdout);
    } else {
        std::printf("%.9g", static_cast<double>(value));  // enough digits to read back the same
    }
}

void put_vector(const std::optional<mt::Vector3>& vector) {
    if (!vector) {
        std::fputs("null", stdout);
        return;
    }
    std::fputs("[", stdout);
    put_float(vector->x);
    std::fputs(", ", stdout);
    put_float(vector->y);
    std::fputs(", ", stdout);
    put_float(vector->z);
    std::fputs("]", stdout);
}

void put_motion(const mt::MotionData& motion) {
    std::printf("{\"bitfield\": %u, \"flags\": %u, \"anims\": [", unsigned{motion.bitfield},
                unsigned{motion.flags});
    for (std::size_t i = 0; i < motion.anims.size(); ++i) {
        const mt::AnimEntry& anim = motion.anims[i];
        std::fputs(i == 0 ? "{\"anim_id\": " : ", {\"anim_id\": ", stdout);
        put_id(anim.anim_id);
        std::printf(", \"start_frame\": %d, \"end_frame\": %d, \"fps\": ", anim.start_frame,
                    anim.end_frame);
        put_float(anim.fps);
        std::fputs("}", stdout);
    }
    std::fputs("], \"velocity\": ", stdout);
    put_vector(motion.velocity);
    std::fputs(", \"omega\": ", stdout);
    put_vector(motion.omega);
    std::fputs("}", stdout);
}

// A map's entries, by ascending key.
template <class Map>
std::vector<const typename Map::value_type*> by_key(const Map& map) {
    std::vector<const typename Map::value_type*> sorted;
    for (const auto& entry : map) sorted.push_back(&entry);
    std::ranges::sort(sorted, {}, [](const auto* entry) { return entry->first; });
    return sorted;
}

void put_motions(const mt::MotionDataMap& motions, const char* indent) {
    const auto sorted = by_key(motions);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        std::printf("%s%s{\"key\": ", i == 0 ? "" : ",\n", indent);
        put_id(sorted[i]->first);
        std::fputs(", \"motion\": ", stdout);
        put_motion(sorted[i]->second);
        std::fputs("}", stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: motion_table_json ARCHIVE [ID]\n", stderr);
        return 2;
    }
    const auto id =
        argc == 3 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16)) : 0x09000001;
    auto archive = marrowvale_dat::DatDatabase::open(argv[1]);
    if (!archive) {
        std::fprintf(stderr, "motion_table_json: %s: %s\n", argv[1],
                     marrowvale_dat::error::message(archive.error()).c_str());
        return 1;
    }
    auto bytes = archive->get_file(id);
    if (!bytes) {
        std::fprintf(stderr, "motion_table_json: %s: %s\n", argv[1],
                     marrowvale_dat::error::message(bytes.error()).c_str());
        return 1;
    }
    auto table = mt::MotionTable::read(*bytes);
    if (!table) {
        std::fprintf(stderr, "motion_table_json: %s: %s\n", argv[1],
                     mt::failure_message(id, table.error(), bytes->size()).c_str());
        return 1;
    }

    std::fputs("{\"id\": ", stdout);
    put_id(table->id);
    std::fputs(",\n \"default_style\": ", stdout);
    put_id(table->default_style);
    std::fputs(",\n \"style_defaults\": {", stdout);
    const auto defaults = by_key(table->style_defaults);
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        std::fputs(i == 0 ? "" : ", ", stdout);
        put_id(defaults[i]->first);
        std::fputs(": ", stdout);
        put_id(defaults[i]->second);
    }
    std::fputs("},\n \"cycles\": [\n", stdout);
    put_motions(table->cycles, "  ");
    std::fputs("],\n \"modifiers\": [\n", stdout);
    put_motions(table->modifiers, "  ");
    std::fputs("],\n \"links\": [\n", stdout);
    const auto links = by_key(table->links);
    for (std::size_t i = 0; i < links.size(); ++i) {
        std::fputs(i == 0 ? "  {\"key\": " : ",\n  {\"key\": ", stdout);
        put_id(links[i]->first);
        std::fputs(", \"to\": [\n", stdout);
        put_motions(links[i]->second, "    ");
        std::fputs("]}", stdout);
    }
    std::fputs("]}\n", stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
