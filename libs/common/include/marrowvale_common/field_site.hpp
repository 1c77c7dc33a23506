// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace marrowvale_common {

// A file and line of our own sources. Kept as plain values rather than a std::source_location:
// g++ 12 places a source_location's data in a section that unoptimised builds can discard while
// inline constants still refer to it.
struct SourcePlace {
    std::string_view file;
    std::uint32_t line = 0;

    friend bool operator==(const SourcePlace&, const SourcePlace&) = default;
};

// Names one field of an on-disk record and where that field is declared, so that a read error can
// say which field of which record ran out of bytes. Declare it on the same line as the field: the
// default argument captures the line of the declaration that constructs it.
struct FieldSite {
    std::string_view record;
    std::string_view field;
    SourcePlace location;

    consteval FieldSite(std::string_view record_name, std::string_view field_name,
                        std::source_location where = std::source_location::current())
        : record(record_name), field(field_name), location{where.file_name(), where.line()} {}
};

}  // namespace marrowvale_common
