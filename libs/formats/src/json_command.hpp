// SPDX-License-Identifier: MIT
#pragma once

#include <motion_table_report/labels.hpp>

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace marrowvale_formats {

// The forms in which a motion table's JSON gives ids, so that scripts match them as text and
// people read them as the report shows them.

// An id as a JSON string: "0x8000003D".
struct JsonId {
    std::uint32_t id;
};

// A command id and its name from the vocabulary, as two fields:
// "FIELD": "0x8000003D", "FIELD_name": "NonCombat" (null where the vocabulary has no name).
struct JsonCommand {
    std::string_view field;
    std::uint32_t id;
};

// A key of cycles, modifiers or link groups: the key, its stance and its substate, each named:
// "key": "0x003C0003", "stance": "0x8000003C", "stance_name": ..., "substate": "0x41000003",
// "substate_name": "Ready". The substate is the first command the report's candidate class bytes
// name for the key's low half (in `order`); without one it is the low half alone, "0x0003", with
// a null name.
struct JsonKey {
    std::uint32_t key;
    motion_table_report::SubstateOrder order;
};

// An inner key of a link group: the key, and the substate its low half reaches, resolved as a
// cycle's: "key": "0x00000005", "substate": "0x45000005", "substate_name": "WalkForward".
struct JsonDestination {
    std::uint32_t key;
};

// The command the report names `substate` (a key's low half) with, if any.
std::optional<std::uint32_t> resolved_substate(std::uint32_t substate,
                                               motion_table_report::SubstateOrder order);

void append_json(fmt::memory_buffer& out, JsonId id);
void append_json(fmt::memory_buffer& out, JsonCommand command);
void append_json(fmt::memory_buffer& out, JsonKey key);
void append_json(fmt::memory_buffer& out, JsonDestination key);

// Formats any of the above with {}.
template <class Value>
struct JsonFormatter {
    constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }

    template <class FormatContext>
    auto format(const Value& value, FormatContext& context) const {
        fmt::memory_buffer text;
        append_json(text, value);
        return std::copy(text.begin(), text.end(), context.out());
    }
};

}  // namespace marrowvale_formats

template <>
struct fmt::formatter<marrowvale_formats::JsonId>
    : marrowvale_formats::JsonFormatter<marrowvale_formats::JsonId> {};
template <>
struct fmt::formatter<marrowvale_formats::JsonCommand>
    : marrowvale_formats::JsonFormatter<marrowvale_formats::JsonCommand> {};
template <>
struct fmt::formatter<marrowvale_formats::JsonKey>
    : marrowvale_formats::JsonFormatter<marrowvale_formats::JsonKey> {};
template <>
struct fmt::formatter<marrowvale_formats::JsonDestination>
    : marrowvale_formats::JsonFormatter<marrowvale_formats::JsonDestination> {};
