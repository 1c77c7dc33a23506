// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/export.hpp>

#include <cstdint>
#include <optional>

namespace marrowvale_formats {

// Which class bytes name a key's substate: a cycle's and a link's, or a modifier's.
enum class KeyKind : std::uint8_t { Cycle, Modifier };

// The command that names `key`'s substate (its low half) as the JSON and the report name it: the
// first of the kind's candidate class bytes under which the vocabulary has a name; none when the
// vocabulary names it under none.
MARROWVALE_FORMATS_EXPORT std::optional<std::uint32_t> key_substate(std::uint32_t key,
                                                                    KeyKind kind);

}  // namespace marrowvale_formats
