// SPDX-License-Identifier: MIT
#include <marrowvale_formats/motion_table_json.hpp>

#include <marrowvale_vocabulary/motion_command_names.hpp>

#include <marrowvale_sample_archive/sample_archive.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace marrowvale_formats {
namespace {

using marrowvale_dat::ByteCursor;
using marrowvale_dat::file_type::motion_table::AnimEntry;
using marrowvale_dat::file_type::motion_table::MotionData;
using marrowvale_dat::file_type::motion_table::MotionDataMap;
using marrowvale_dat::file_type::motion_table::MotionTable;
using marrowvale_dat::file_type::motion_table::Vector3;
using marrowvale_test_support::MotionTableBytes;
// Keeps the fields in the order written, so that their order is checked too.
using Json = nlohmann::ordered_json;
using common::motion_command_names::motion_command_name;
using Names = std::vector<std::string>;
using limits = std::numeric_limits<float>;

// Throws instead of using an ASSERT_ macro, because those only work in functions that return void;
// GoogleTest reports the exception as a failure of the running test.
MotionTable read_table(const std::vector<std::uint8_t>& bytes) {
    ByteCursor cursor(bytes);
    auto table = MotionTable::read(cursor);
    if (!table) throw std::runtime_error("the fixture does not read as a motion table");
    return std::move(*table);
}

std::string json_of(const MotionTable& table) { return motion_table_json(table); }

// Returns the names in the order the text wrote them, which holds only because Json is the ordered
// variant; the default nlohmann::json would sort them. Comparing the whole list therefore catches
// a missing, an extra and a misplaced field at once. A JSON null yields an empty list, so the
// caller's comparison fails cleanly.
Names field_names(const Json& object) {
    Names names;
    for (const auto& [name, value] : object.items()) names.push_back(name);
    return names;
}

// Eight upper-case digits, padded with zeros: 0x42 becomes "0x00000042".
std::string hex(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

// The table's maps in ascending key order, gathered with nothing but iteration.
template <class Value, class Map>
std::map<std::uint32_t, const Value*> ordered(const Map& map) {
    // Holds pointers into the map passed in, so that map must outlive the result. Keys compare as
    // unsigned numbers, which puts 0xFFFF0003 after 0x41000012. Value cannot be deduced and is
    // named by each caller.
    std::map<std::uint32_t, const Value*> entries;
    for (const auto& [key, value] : map) entries.emplace(key, &value);
    return entries;
}

void expect_integer(const Json& value, std::int64_t expected) {
    // Stops here on a wrong type, so that get() does not convert a float such as 5.0 and hide the
    // mistake. An ASSERT_ in a helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(value.is_number_integer()) << value.dump();
    EXPECT_EQ(value.get<std::int64_t>(), expected);
}

// A float field: a JSON float that reads back to the same bits, or the string of a NaN or an
// infinity.
void expect_float(const Json& value, float expected) {
    // JSON has no NaN, so the sign and payload bits are lost in the text and only the string can
    // be compared.
    if (std::isnan(expected)) {
        EXPECT_EQ(value, "NaN");
        return;
    }
    if (std::isinf(expected)) {
        EXPECT_EQ(value, expected > 0 ? "inf" : "-inf");
        return;
    }
    // A whole value must still carry a point or an exponent: 30 would parse as an integer and fail
    // here, 30.0 passes.
    ASSERT_TRUE(value.is_number_float()) << value.dump();
    // Compares bits because == treats -0.0f and 0.0f as equal, and a lost sign would go unnoticed.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(value.get<double>())),
              std::bit_cast<std::uint32_t>(expected))
        << value.dump() << " for " << expected;
}

void expect_vector(const Json& value, const std::optional<Vector3>& expected) {
    // An absent vector is written as null and not left out; the field list checked in
    // expect_motion requires the name to be there.
    if (!expected) {
        EXPECT_TRUE(value.is_null()) << value.dump();
        return;
    }
    // Must come before the lookups below: operator[] on a const JSON object has undefined
    // behaviour when the name is missing.
    ASSERT_EQ(field_names(value), (Names{"x", "y", "z"}));
    expect_float(value["x"], expected->x);
    expect_float(value["y"], expected->y);
    expect_float(value["z"], expected->z);
}

void expect_motion(const Json& value, const MotionData& expected) {
    ASSERT_EQ(field_names(value), (Names{"bitfield", "flags", "anims", "velocity", "omega"}));
    expect_integer(value["bitfield"], expected.bitfield);
    expect_integer(value["flags"], expected.flags);
    const Json& anims = value["anims"];
    ASSERT_TRUE(anims.is_array());
    // Equal sizes make the index below valid for both the JSON list and the table's entries.
    ASSERT_EQ(anims.size(), expected.anims.size());
    for (std::size_t i = 0; i < anims.size(); ++i) {
        const AnimEntry& anim = expected.anims[i];
        ASSERT_EQ(field_names(anims[i]), (Names{"anim_id", "start_frame", "end_frame", "fps"}));
        EXPECT_EQ(anims[i]["anim_id"], hex(anim.anim_id));
        expect_integer(anims[i]["start_frame"], anim.start_frame);
        expect_integer(anims[i]["end_frame"], anim.end_frame);
        expect_float(anims[i]["fps"], anim.fps);
    }
    expect_vector(value["velocity"], expected.velocity);
    expect_vector(value["omega"], expected.omega);
}

// "FIELD": "0x…", "FIELD_name": the vocabulary's name or null.
void expect_command(const Json& object, const std::string& field, std::uint32_t id) {
    // The field and its _name companion must already be known to exist, since the lookups are on a
    // const object; callers compare the field names first. The expected name comes from the
    // vocabulary itself, so this checks that the text agrees with it, not that the vocabulary is
    // right.
    EXPECT_EQ(object[field], hex(id)) << field;
    const auto name = motion_command_name(id);
    if (name) {
        EXPECT_EQ(object[field + "_name"], *name) << field;
    } else {
        EXPECT_TRUE(object[field + "_name"].is_null()) << field;
    }
}

// Where a key's fields come from: a key of cycles, modifiers or link groups names its stance; an
// inner key of a link group only the substate it reaches.
enum class KeyKind { Grouped, Destination };

// The substate of a key: a named command with the key's low half, or the low half alone.
void expect_key(const Json& object, std::uint32_t key, KeyKind kind) {
    EXPECT_EQ(object["key"], hex(key));
    // The stance id is the key's high half with the top bit set: key 0x003D0005 gives 0x3D, then
    // 0x8000003D.
    if (kind == KeyKind::Grouped) expect_command(object, "stance", (key >> 16) | 0x8000'0000u);
    const Json& substate = object["substate"];
    ASSERT_TRUE(substate.is_string()) << object.dump();
    // Without a name the substate is just the low half in four digits: key 0x003D004C gives
    // "0x004C".
    if (object["substate_name"].is_null()) {
        EXPECT_EQ(substate, fmt::format("0x{:04X}", key & 0xFFFF));
        return;
    }
    // Base 16 lets stoul accept the 0x prefix. Several commands can share a low half, so the id is
    // taken from the text and only its low half is held against the key. Which command is the
    // right choice is pinned by literal values in NamesKeysAsTheReportDoes.
    const auto command =
        static_cast<std::uint32_t>(std::stoul(substate.get<std::string>(), nullptr, 16));
    EXPECT_EQ(command & 0xFFFF, key & 0xFFFF);
    // Formats the id again in eight digits, so a named substate written in the short four-digit
    // form fails.
    expect_command(object, "substate", command);
}

// The leading fields of a record, in the order they are written; with() appends the field that
// holds the record's content.
const Names GROUPED_KEY_FIELDS = {"key", "stance", "stance_name", "substate", "substate_name"};
const Names DESTINATION_KEY_FIELDS = {"key", "substate", "substate_name"};

// Takes the list by value, so the shared constants stay unchanged.
Names with(Names names, const std::string& last) {
    names.push_back(last);
    return names;
}

// [{K, "motion": M}, ...] in ascending key order, one per record of the map.
void expect_motions(const Json& list, const MotionDataMap& expected, KeyKind kind) {
    ASSERT_TRUE(list.is_array());
    // Makes list[i] valid in the loop. As the list and the sorted map are then walked in step, a
    // record out of order shows up as a key mismatch.
    ASSERT_EQ(list.size(), expected.size());
    std::size_t i = 0;
    for (const auto& [key, data] : ordered<MotionData>(expected)) {
        SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << key);
        ASSERT_EQ(
            field_names(list[i]),
            with(kind == KeyKind::Grouped ? GROUPED_KEY_FIELDS : DESTINATION_KEY_FIELDS, "motion"));
        expect_key(list[i], key, kind);
        expect_motion(list[i]["motion"], *data);
        ++i;
    }
}

// Reads the text back with a JSON library and compares it with the table field by field.
void expect_json_matches(const std::string& text, const MotionTable& table) {
    // Malformed text makes parse() throw, which fails the test.
    const Json json = Json::parse(text);
    ASSERT_EQ(field_names(json), (Names{"id", "default_style", "default_style_name",
                                        "style_defaults", "cycles", "modifiers", "links"}));
    EXPECT_EQ(json["id"], hex(table.id));
    expect_command(json, "default_style", table.default_style);

    const Json& defaults = json["style_defaults"];
    ASSERT_TRUE(defaults.is_array());
    ASSERT_EQ(defaults.size(), table.style_defaults.size());
    std::size_t i = 0;
    // The values here are full command ids, so the substate is checked with expect_command and not
    // resolved from a low half as expect_key does.
    for (const auto& [style, substate] : ordered<std::uint32_t>(table.style_defaults)) {
        ASSERT_EQ(field_names(defaults[i]),
                  (Names{"style", "style_name", "substate", "substate_name"}));
        expect_command(defaults[i], "style", style);
        expect_command(defaults[i], "substate", *substate);
        ++i;
    }

    {
        // Cycles and modifiers go through the same helper; the trace tells which list a failure
        // belongs to, and the block ends it before the next list.
        SCOPED_TRACE("cycles");
        expect_motions(json["cycles"], table.cycles, KeyKind::Grouped);
    }
    {
        SCOPED_TRACE("modifiers");
        expect_motions(json["modifiers"], table.modifiers, KeyKind::Grouped);
    }

    const Json& links = json["links"];
    ASSERT_TRUE(links.is_array());
    ASSERT_EQ(links.size(), table.links.size());
    i = 0;
    // Each value is itself a map of motions. The outer key names a stance and a substate, while
    // the inner keys name a destination only, hence the different KeyKind.
    for (const auto& [key, motions] : ordered<MotionDataMap>(table.links)) {
        SCOPED_TRACE(testing::Message() << "link group 0x" << std::hex << key);
        ASSERT_EQ(field_names(links[i]), with(GROUPED_KEY_FIELDS, "motions"));
        expect_key(links[i], key, KeyKind::Grouped);
        expect_motions(links[i]["motions"], *motions, KeyKind::Destination);
        ++i;
    }
}

MotionData record(std::vector<AnimEntry> anims, std::optional<Vector3> velocity = {},
                  std::optional<Vector3> omega = {}, std::uint8_t bitfield = 0) {
    MotionData data{{anims.begin(), anims.end()}, velocity, omega, bitfield, 0};
    // Derives the flags from which vectors are given: velocity alone is 1, omega alone 2, both 3.
    // A record that needs other bits set must be written with an explicit flags byte, as
    // every_kind_of_value does with 0xFD.
    data.flags = static_cast<std::uint8_t>((velocity ? 0x01 : 0) | (omega ? 0x02 : 0));
    return data;
}

// Every kind of value the format has, written in no particular key order and with repeated keys,
// as a file may hold them: floats of every kind, signed frames, odd flags and empty maps.
std::vector<std::uint8_t> every_kind_of_value() {
    // Built from bits to get a NaN with its sign and a payload bit set, which quiet_NaN() does not
    // promise; it must still come out as plain "NaN".
    const float negative_nan_with_payload = std::bit_cast<float>(0xFFC0'0001u);
    MotionTableBytes bytes;
    bytes.u32(0x0900'0042).u32(0x8000'003D);
    // The count is the number of entries written, not of distinct styles: four entries for three
    // styles.
    bytes.count(4)
        .style_default(0x8000'003D, 0x4100'0003)
        .style_default(0x8000'003C, 0x4100'0003)
        .style_default(0xFFFF'FFFF, 0xFFFF'FFFF)
        .style_default(0x8000'003D, 0x4100'0012);  // replaces the first
    // Five entries under four distinct keys, because 0x003C0003 is written twice. The smallest int
    // is spelled -2'147'483'647 - 1 since the literal 2147483648 does not fit an int. In 0xFD the
    // velocity bit is set and the omega bit clear, which agrees with the vectors given for that
    // record.
    bytes.map_count(5)
        .entry(0x003D'0005, record({{0x0300'0001, -5, 2'147'483'647, -0.0f},
                                    {0xFFFF'FFFF, -2'147'483'647 - 1, -1, limits::quiet_NaN()}},
                                   Vector3{0.1f, -0.0f, limits::infinity()}, std::nullopt, 0xFF))
        .entry(0x003C'0003, record({{7, 1, 2, 30.0f}}))  // replaced below
        .u32(0x003C'0003)  // a flags byte of which only the velocity bit survives
        .record(record({}, Vector3{-limits::infinity(), negative_nan_with_payload,
                                   limits::denorm_min()}),
                0xFD)
        .entry(0x003C'0007, record({{0, 0, 0, 29.97f}}, std::nullopt,
                                   Vector3{limits::max(), -limits::min(), 16777216.0f}))
        .entry(0x003C'000D, record({{7, 1, 2, 30.0f}}, Vector3{1, 2, 3}, Vector3{4, 5, 6}, 1));
    bytes.map_count(1).entry(0x003D'004C, record({{0x0300'0002, 0, 10, 1e-5f}}));
    bytes.count(3);
    // The two inner keys share the low half 0x0003 but are different keys, so both records must
    // appear, with 0x00000003 first.
    bytes.u32(0x003D'0005)
        .map_count(2)
        .entry(0x4100'0003, record({{0x0300'0003, 0, 4, 30.0f}}))
        .entry(0x0000'0003, record({}));
    // A link group without motions must still be listed, with an empty list.
    bytes.u32(0x003C'0003).map_count(0);
    bytes.u32(0x003C'0007).map_count(1).entry(0x0000'0003, record({}, {}, {}, 0x80));
    return bytes.bytes();
}

TEST(MotionTableJson, ReadsBackAsTheTableFieldByField) {
    const MotionTable table = read_table(every_kind_of_value());
    // The expected values come from the table that was read, so entries lost in reading would be
    // missing on both sides and go unnoticed without this count.
    ASSERT_EQ(table.cycles.size(), 4u);  // the fixture holds what it means to
    expect_json_matches(json_of(table), table);
}

// The layout scripts and people see: one line per style default and record, empty lists closed
// on their own line.
TEST(MotionTableJson, WritesOneLinePerRecord) {
    MotionTableBytes bytes;
    bytes.u32(0x0900'0002).u32(0x8000'003D);
    bytes.count(1).style_default(0x8000'003D, 0x4100'0003);
    bytes.map_count(1).entry(0x003D'0003,
                             record({{0x0300'0001, 0, 24, 30.0f}}, Vector3{0.0f, 1.5f, 0.0f}));
    bytes.map_count(0);
    bytes.count(2);
    // The higher key is written first, so the expected text, which starts with 0x003D0003, also
    // shows that the groups are sorted.
    bytes.u32(0x003D'0005).map_count(0);
    bytes.u32(0x003D'0003).map_count(1).entry(0x0000'0005, record({}));

    // Adjacent raw strings are joined with nothing between them, so the output breaks a line only
    // where a break stands inside a literal. The flags value 1 follows from record() being given a
    // velocity, and the text ends with a newline.
    EXPECT_EQ(
        json_of(read_table(bytes.bytes())),
        R"({"id": "0x09000002", "default_style": "0x8000003D", "default_style_name": "NonCombat",
 "style_defaults": [
  {"style": "0x8000003D", "style_name": "NonCombat", "substate": "0x41000003", )"
        R"("substate_name": "Ready"}
 ],
 "cycles": [
  {"key": "0x003D0003", "stance": "0x8000003D", "stance_name": "NonCombat", )"
        R"("substate": "0x41000003", "substate_name": "Ready", "motion": {"bitfield": 0, )"
        R"("flags": 1, "anims": [{"anim_id": "0x03000001", "start_frame": 0, )"
        R"("end_frame": 24, "fps": 30.0}], "velocity": {"x": 0.0, "y": 1.5, "z": 0.0}, )"
        R"("omega": null}}
 ],
 "modifiers": [],
 "links": [
  {"key": "0x003D0003", "stance": "0x8000003D", "stance_name": "NonCombat", )"
        R"("substate": "0x41000003", "substate_name": "Ready", "motions": [
   {"key": "0x00000005", "substate": "0x45000005", "substate_name": "WalkForward", )"
        R"("motion": {"bitfield": 0, "flags": 0, "anims": [], "velocity": null, )"
        R"("omega": null}}
  ]},
  {"key": "0x003D0005", "stance": "0x8000003D", "stance_name": "NonCombat", )"
        R"("substate": "0x45000005", "substate_name": "WalkForward", "motions": []}
 ]
}
)");
}

// Keys resolve as the report resolves them: a cycle's or a link's substate by the cycle order, a
// modifier's by the modifier order, which names quick emotes; what neither names stays the key's
// low half, and an unnamed stance or style has a null name.
TEST(MotionTableJson, NamesKeysAsTheReportDoes) {
    MotionTableBytes bytes;
    bytes.u32(0x0900'0003).u32(0x8000'1234);
    // A style default holds a full id, so it keeps its eight digits even when unnamed, whereas the
    // same low half in a key shrinks to "0x01A3".
    bytes.count(1).style_default(0x8000'1234, 0x4100'01A3);
    // The low half 0x004C is used both here and among the modifiers, to show that the two orders
    // differ: the cycle stays unnamed, the modifier becomes 0x1300004C, "Cheer".
    bytes.map_count(3)
        .entry(0x003D'004C, record({}))
        .entry(0x003C'0186, record({}))
        .entry(0x1234'01A3, record({}));
    bytes.map_count(2).entry(0x003D'004C, record({})).entry(0x003D'01A3, record({}));
    bytes.count(1);
    // Inner keys are sorted as whole numbers, so the output order is 0x0000004C, 0x41000012,
    // 0xFFFF0003; the indexes in the cases below rely on it.
    bytes.u32(0x003D'0003)
        .map_count(3)
        .entry(0x4100'0012, record({}))
        .entry(0x0000'004C, record({}))
        .entry(0xFFFF'0003, record({}));
    const Json json = Json::parse(json_of(read_table(bytes.bytes())));

    EXPECT_EQ(json["default_style"], "0x80001234");
    EXPECT_TRUE(json["default_style_name"].is_null());
    EXPECT_EQ(json["style_defaults"][0]["style_name"], nullptr);
    EXPECT_EQ(json["style_defaults"][0]["substate"], "0x410001A3");
    EXPECT_EQ(json["style_defaults"][0]["substate_name"], nullptr);

    // The name columns are Json so that one column can hold either a string or null. The list
    // indexes follow ascending key order, not the order written above: cycle 0 is 0x003C0186
    // although it was added second.
    const struct {
        std::string_view where;
        Json object;
        std::string_view key;
        Json stance_name;
        std::string_view substate;
        Json substate_name;
    } cases[] = {
        {"cycle, not a quick emote", json["cycles"][0], "0x003C0186", "HandCombat", "0x10000186",
         "AttackHigh4"},
        {"cycle, named only as a quick emote", json["cycles"][1], "0x003D004C", "NonCombat",
         "0x004C", nullptr},
        {"cycle, unnamed stance and substate", json["cycles"][2], "0x123401A3", nullptr, "0x01A3",
         nullptr},
        {"modifier, a quick emote", json["modifiers"][0], "0x003D004C", "NonCombat", "0x1300004C",
         "Cheer"},
        {"modifier, unnamed", json["modifiers"][1], "0x003D01A3", "NonCombat", "0x01A3", nullptr},
        {"link group", json["links"][0], "0x003D0003", "NonCombat", "0x41000003", "Ready"},
        {"link record, high half ignored", json["links"][0]["motions"][1], "0x41000012", nullptr,
         "0x41000012", "Crouch"},
        {"link record, cycle order", json["links"][0]["motions"][0], "0x0000004C", nullptr,
         "0x004C", nullptr},
        {"link record, only the low half", json["links"][0]["motions"][2], "0xFFFF0003", nullptr,
         "0x41000003", "Ready"},
    };
    for (const auto& [where, object, key, stance_name, substate, substate_name] : cases) {
        SCOPED_TRACE(where);
        EXPECT_EQ(object["key"], key);
        // Records inside a link group have no stance fields; their rows must then give null, so
        // that a stance name expected by mistake does not pass unseen.
        if (object.contains("stance")) {
            EXPECT_EQ(object["stance_name"], stance_name);
        } else {
            EXPECT_TRUE(stance_name.is_null());
        }
        EXPECT_EQ(object["substate"], substate);
        EXPECT_EQ(object["substate_name"], substate_name);
    }
}

TEST(MotionTableJson, ReadsBackForEmptyMapsAndExtremeIds) {
    MotionTableBytes bytes;
    // Four zero counts in file order: style defaults, cycles, modifiers, links. The ids take both
    // ends of the 32-bit range.
    bytes.u32(0xFFFF'FFFF).u32(0).count(0).map_count(0).map_count(0).count(0);
    const MotionTable table = read_table(bytes.bytes());
    expect_json_matches(json_of(table), table);
}

TEST(MotionTableJson, ReadsBackForAHumanLikeTable) {
    using marrowvale_sample_archive::human_like_motion_table;
    using marrowvale_test_support::serialize_motion_table;
    // The sample goes through bytes and the reader first, so the table compared is one that was
    // really read.
    const MotionTable table = read_table(serialize_motion_table(human_like_motion_table()));
    expect_json_matches(json_of(table), table);
}

}  // namespace
}  // namespace marrowvale_formats
