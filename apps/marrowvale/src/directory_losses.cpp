// SPDX-License-Identifier: MIT
#include "directory_losses.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace marrowvale_tool {

namespace {

using marrowvale_dat::DirectoryLoss;

std::string offset_text(std::uint32_t offset) { return fmt::format("0x{:08X}", offset); }

}  // namespace

void warn_of_losses(const Context& context, const marrowvale_dat::DatDatabase& database) {
    for (const DirectoryLoss& loss : database.losses()) {
        context.report_archive("warning: " + marrowvale_dat::error::loss_message(loss),
                               &loss.error);
    }
    if (database.may_hold_older_entries()) {
        context.report_archive("warning: " +
                               std::string(marrowvale_dat::error::older_entries_caveat()));
    }
}

std::string_view loss_kind(const DirectoryLoss& loss) {
    switch (loss.kind) {
        case DirectoryLoss::Kind::Damaged:
            return "damaged";
        case DirectoryLoss::Kind::ReachedTwice:
            return "reached twice";
        case DirectoryLoss::Kind::Overfull:
            return "overfull";
        case DirectoryLoss::Kind::WalkStopped:
            return "walk stopped";
    }
    return "damaged";
}

nlohmann::ordered_json losses_json(const marrowvale_dat::DatDatabase& database) {
    nlohmann::ordered_json losses = nlohmann::ordered_json::array();
    for (const DirectoryLoss& loss : database.losses()) {
        losses.push_back(
            {{"kind", loss_kind(loss)},
             {"node", offset_text(loss.node)},
             {"parent", loss.parent == 0 ? nlohmann::ordered_json(nullptr)
                                         : nlohmann::ordered_json(offset_text(loss.parent))},
             {"message", marrowvale_dat::error::loss_message(loss)}});
    }
    return losses;
}

int status_after_losses(int status, const marrowvale_dat::DatDatabase& database) {
    return status == EXIT_OK && !database.losses().empty() ? EXIT_FAILED : status;
}

}  // namespace marrowvale_tool
