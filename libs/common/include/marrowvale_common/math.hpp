// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_common/field_site.hpp>

namespace marrowvale_common::math {

// Three 32-bit IEEE floats; 12 little-endian bytes in files, x then y then z.
struct Vector3 {
    // Each field's site stands on the field's line, which it records for read errors.
    // clang-format off
    float x{}; static constexpr FieldSite x_site{"Vector3", "x"};
    float y{}; static constexpr FieldSite y_site{"Vector3", "y"};
    float z{}; static constexpr FieldSite z_site{"Vector3", "z"};
    // clang-format on

    friend bool operator==(const Vector3&, const Vector3&) = default;
};

}  // namespace marrowvale_common::math
