// SPDX-License-Identifier: MIT
#include "losses_json.hpp"

#include <fmt/format.h>

namespace marrowvale_formats {

// Writes directory losses as one complete JSON array into the caller's document, so it must be
// called where a value is due, such as right after a key; an empty span gives [].
void append_losses(IndentedJson& json, std::span<const marrowvale_dat::DirectoryLoss> losses) {
    json.open_array();
    for (const marrowvale_dat::DirectoryLoss& loss : losses) {
        json.open_object();
        json.key("kind").string(marrowvale_dat::loss_kind_name(loss.kind));
        json.key("node").string(fmt::format("0x{:08X}", loss.node));
        json.key("parent");
        // Offset 0 is taken to mean that there is no parent node.
        if (loss.parent == 0) {
            json.null();
        } else {
            json.string(fmt::format("0x{:08X}", loss.parent));
        }
        json.key("message").string(marrowvale_dat::error::loss_message(loss));
        json.close();
    }
    json.close();
}

}  // namespace marrowvale_formats
