// SPDX-License-Identifier: MIT
#include "directory_losses.hpp"

#include <string>

namespace marrowvale_tool {

using marrowvale_dat::DirectoryLoss;

void warn_of_losses(const Context& context, const marrowvale_dat::DatDatabase& database) {
    for (const DirectoryLoss& loss : database.losses()) {
        // The loss's error goes along so that --debug can add its debug form to the warning.
        context.report_archive("warning: " + marrowvale_dat::error::loss_message(loss),
                               &loss.error);
    }
    if (database.may_hold_older_entries()) {
        context.report_archive("warning: " +
                               std::string(marrowvale_dat::error::older_entries_caveat()));
    }
}

int status_after_losses(int status, const marrowvale_dat::DatDatabase& database) {
    // A status that already tells of a failure is kept as it is. The caveat about older entries
    // does not change the status by itself.
    return status == EXIT_OK && !database.losses().empty() ? EXIT_FAILED : status;
}

}  // namespace marrowvale_tool
