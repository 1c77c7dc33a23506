#pragma once

#include <source_location>
#include <string_view>

namespace marrowvale_common {

// Names one field of an on-disk record and where that field is declared, so that a read error can
// say which field of which record ran out of bytes. Declare it on the same line as the field: the
// default argument captures the line of the declaration that constructs it.
struct FieldSite {
    std::string_view record;
    std::string_view field;
    std::source_location location;

    consteval FieldSite(std::string_view record_name, std::string_view field_name,
                        std::source_location where = std::source_location::current())
        : record(record_name), field(field_name), location(where) {}
};

}  // namespace marrowvale_common
