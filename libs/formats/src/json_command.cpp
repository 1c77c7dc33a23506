// SPDX-License-Identifier: MIT
#include "json_command.hpp"

#include <marrowvale_formats/key_substate.hpp>

#include <marrowvale_vocabulary/motion_command_names.hpp>

#include <fmt/compile.h>

namespace marrowvale_formats {

using common::motion_command_names::motion_command_name;
using motion_table_report::stance_of_key;
using motion_table_report::substate_of_key;
using motion_table_report::SubstateOrder;

namespace {

// A name as a JSON string, or null. The vocabulary's names are plain words; quotes and
// backslashes are escaped all the same, and control characters dropped.
void append_name(fmt::memory_buffer& out, std::optional<std::string_view> name) {
    // Written without quotes, so a script can tell a missing name from a name that is text.
    if (!name) return out.append(std::string_view("null"));
    out.push_back('"');
    for (const char c : *name) {
        if (c == '"' || c == '\\') out.push_back('\\');
        if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
    }
    out.push_back('"');
}

// Both branches write the same two fields, so readers find them whether or not the substate has a
// name. The comma before them is the caller's to write.
void append_substate(fmt::memory_buffer& out, std::uint32_t key, SubstateOrder order) {
    const std::uint32_t substate = substate_of_key(key);
    if (const auto command = resolved_substate(substate, order)) {
        append_json(out, JsonCommand{"substate", *command});
    } else {
        fmt::format_to(fmt::appender(out),
                       FMT_COMPILE("\"substate\": \"0x{:04X}\", \"substate_name\": null"),
                       substate);
    }
}

}  // namespace

// Stops at the first class byte that yields a name, so `order` decides where several classes name
// the same low half. The top byte of `substate` must be clear because the class is OR'd in:
// 0x41000000 with 0x0003 gives 0x41000003.
std::optional<std::uint32_t> resolved_substate(std::uint32_t substate, SubstateOrder order) {
    for (const std::uint32_t class_byte : motion_table_report::candidate_class_bytes(order)) {
        if (motion_command_name(class_byte | substate)) return class_byte | substate;
    }
    return std::nullopt;
}

// Takes a whole key and reduces it to its substate first. Any kind other than Cycle is resolved in
// the modifier order.
std::optional<std::uint32_t> key_substate(std::uint32_t key, KeyKind kind) {
    return resolved_substate(substate_of_key(key), kind == KeyKind::Cycle
                                                       ? SubstateOrder::Cycle
                                                       : SubstateOrder::Modifier);
}

void append_json(fmt::memory_buffer& out, JsonId id) {
    fmt::format_to(fmt::appender(out), FMT_COMPILE("\"0x{:08X}\""), id.id);
}

// Writes two members with no braces and no trailing comma, so the caller can place them among
// others in an object. `field` goes in unescaped, both alone and with "_name" added, and so must
// be plain text.
void append_json(fmt::memory_buffer& out, JsonCommand command) {
    fmt::format_to(fmt::appender(out), FMT_COMPILE("\"{}\": \"0x{:08X}\", \"{}_name\": "),
                   command.field, command.id, command.field);
    append_name(out, motion_command_name(command.id));
}

// The stance is already a full command id and is looked up directly, while the substate has to be
// found by trying class bytes in the key's own order.
void append_json(fmt::memory_buffer& out, JsonKey key) {
    fmt::format_to(fmt::appender(out), FMT_COMPILE("\"key\": \"0x{:08X}\", "), key.key);
    append_json(out, JsonCommand{"stance", stance_of_key(key.key)});
    out.append(std::string_view(", "));
    append_substate(out, key.key, key.order);
}

// No stance fields are written, as only the low half of an inner key is interpreted; the upper
// half still shows in "key".
void append_json(fmt::memory_buffer& out, JsonDestination key) {
    fmt::format_to(fmt::appender(out), FMT_COMPILE("\"key\": \"0x{:08X}\", "), key.key);
    append_substate(out, key.key, SubstateOrder::Cycle);
}

}  // namespace marrowvale_formats
