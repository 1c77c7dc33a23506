// SPDX-License-Identifier: MIT
#include <marrowvale_formats/dot_text.hpp>

#include <motion_table_report/labels.hpp>

#include <marrowvale_vocabulary/motion_command_names.hpp>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace marrowvale_formats {

using common::motion_command_names::motion_command_name;
namespace class_byte = common::motion_command_names::class_byte;

// Produces label text for a DOT graph. A substate or stance number becomes its command name from
// the vocabulary, or zero-padded hex where the vocabulary has none, while dot_quoted turns text
// into a quoted DOT string. The two naming functions return plain text, so a caller still has to
// quote it.
std::string dot_quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted.push_back('\\');
            quoted.push_back(c);
        } else if (c == '\n') {
            // Written as a backslash and an n, so the label breaks when drawn but its statement
            // stays on one line of output.
            quoted.append("\\n");
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            quoted.push_back('?');
        } else {
            quoted.push_back(c);
        }
    }
    quoted.push_back('"');
    return quoted;
}

std::string substate_text(std::uint32_t substate) {
    // Clears the upper half so that only the class bits OR'd in below decide the class: 0x41000003
    // becomes 0x0003.
    substate &= 0xFFFF;
    // The class bytes under which a table's substates are named: those the report tries for
    // cycles, and the quick emotes it tries for modifiers.
    for (const std::uint32_t class_bits : motion_table_report::CYCLE_CANDIDATES) {
        if (auto name = motion_command_name(class_bits | substate)) return std::string(*name);
    }
    // Tried last, so a cycle candidate's name wins where both classes name the same low half.
    if (auto name = motion_command_name(class_byte::QUICK_EMOTE | substate)) {
        return std::string(*name);
    }
    return fmt::format(FMT_COMPILE("0x{:04X}"), substate);
}

std::string stance_text(std::uint32_t stance) {
    if (auto name = motion_command_name(stance)) return std::string(*name);
    return fmt::format(FMT_COMPILE("0x{:08X}"), stance);
}

}  // namespace marrowvale_formats
